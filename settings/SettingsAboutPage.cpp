/*
 * Lays out the about text above a drop-down that picks which licence the read-only text view
 * shows. A change of selection goes to whenLicenseSelected, which records the position and has
 * showLicenseText rebuild the text. fillLicenseList selects the recorded position again behind a
 * blocker, so filling the list leaves the text as it was until showLicenseText is called. The
 * constructor sets no texts and connects nothing: updateTexts, fillLicenseList and connectHandlers
 * do that.
 */
#include "settings/SettingsAboutPage.h"

#include "layout/AccessibleNames.h"
#include "layout/DropDownItems.h"
#include "text/AppLicenses.h"

#include "ParlavoxVersion.h"

const char* const SettingsAboutPage::productVersion = PARLAVOX_VERSION;

SettingsAboutPage::SettingsAboutPage(SettingsContext& context)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 5), context(context) {
    set_margin(15);
    textviewLicense.set_editable(false);
    textviewLicense.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    // A label: its height follows its text at once, also when a language change makes the text longer (a text
    // view kept the old height and cut off the last line).
    labelAbout.set_wrap(true);
    labelAbout.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    labelAbout.set_xalign(0.0f);
    labelAbout.set_selectable(true);
    textviewLicense.set_left_margin(6);
    textviewLicense.set_right_margin(6);
    textviewLicense.set_top_margin(4);
    textviewLicense.set_bottom_margin(4);
    scrolledwindowLicense.set_has_frame(true);

    labelLicense.set_xalign(0.0f);
    scrolledwindowLicense.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
    scrolledwindowLicense.set_vexpand(true);
    scrolledwindowLicense.set_min_content_height(400);
    scrolledwindowLicense.set_child(textviewLicense);

    labelAccessibly(dropdownLicense, labelLicense);
    labelAccessibly(textviewLicense, labelLicense);

    append(labelAbout);
    append(labelLicense);
    append(dropdownLicense);
    append(scrolledwindowLicense);
}

void SettingsAboutPage::connectHandlers() {
    dropdownLicense.property_selected().signal_changed().connect(
        sigc::mem_fun(*this, &SettingsAboutPage::whenLicenseSelected));
}

void SettingsAboutPage::fillLicenseList() {
    // The guard lasts to the end of the method. Without it, the selection change caused by
    // swapping the items could reach whenLicenseSelected and overwrite licensePosition before the
    // last line selects it again.
    const auto guard = fillingLicenseList.block();
    setDropDownItems(dropdownLicense, context.texts.getLocalizedLicensePageNames(context.languagePosition));
    selectPosition(dropdownLicense, licensePosition);
}

void SettingsAboutPage::showLicenseText() {
    const int selected = selectedPosition(dropdownLicense);
    std::string text;
    // Position 0 is the program's own licence, any higher one the note and texts of the libraries.
    // A negative position leaves the text empty, which clears the view.
    if (selected == 0)
        text = context.text("app_license_text");
    else if (selected > 0)
        text = context.text("library_licenses_note") + "\n\n" + AppLicenses::getLibraryLicensesText();
    textviewLicense.get_buffer()->set_text(text);
}

void SettingsAboutPage::updateTexts() {
    labelAbout.set_text(std::string("Parlavox ") + productVersion + "\n\n" + context.text("software_note"));
    labelLicense.set_text(context.text("license"));
}

void SettingsAboutPage::whenLicenseSelected() {
    if (fillingLicenseList.pending())
        return;
    licensePosition = selectedPosition(dropdownLicense);
    showLicenseText();
}
