#include "settings/SettingsAboutPage.h"

#include "settings/SettingsWidgets.h"
#include "text/AppLicenses.h"

#include <gtkmm/cssprovider.h>

using namespace settings_widgets;

SettingsAboutPage::SettingsAboutPage(SettingsContext& context)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 5), context(context) {
    set_margin(15);
    for (Gtk::TextView* view : {&textviewAbout, &textviewLicense}) {
        view->set_editable(false);
        view->set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    }
    textviewAbout.set_cursor_visible(false);
    textviewLicense.set_left_margin(6);
    textviewLicense.set_right_margin(6);
    textviewLicense.set_top_margin(4);
    textviewLicense.set_bottom_margin(4);
    scrolledwindowLicense.set_has_frame(true);
    auto plainText = Gtk::CssProvider::create();
    plainText->load_from_data("textview { background-color: transparent; border: none; }");
    textviewAbout.get_style_context()->add_provider(plainText, GTK_STYLE_PROVIDER_PRIORITY_USER);

    labelLicense.set_xalign(0.0f);
    scrolledwindowLicense.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
    scrolledwindowLicense.set_vexpand(true);
    scrolledwindowLicense.set_min_content_height(400);
    scrolledwindowLicense.set_child(textviewLicense);

    append(textviewAbout);
    append(labelLicense);
    append(dropdownLicense);
    append(scrolledwindowLicense);
}

void SettingsAboutPage::connectHandlers() {
    dropdownLicense.property_selected().signal_changed().connect(
        sigc::mem_fun(*this, &SettingsAboutPage::whenLicenseSelected));
}

void SettingsAboutPage::fillLicenseList() {
    GuardFlag guard(fillingLicenseList);
    setDropDownItems(dropdownLicense, context.texts.getLocalizedLicensePageNames(context.languagePosition));
    selectPosition(dropdownLicense, licensePosition);
}

void SettingsAboutPage::showLicenseText() {
    const int selected = selectedPosition(dropdownLicense);
    std::string text;
    if (selected == 0)
        text = context.text("app_license_text");
    else if (selected > 0)
        text = context.text("library_licenses_note") + "\n\n" + AppLicenses::getLibraryLicensesText();
    textviewLicense.get_buffer()->set_text(text);
}

void SettingsAboutPage::updateTexts() {
    textviewAbout.get_buffer()->set_text(std::string("Parlavox ") + productVersion + "\n\n" +
                                         context.text("software_note"));
    labelLicense.set_text(context.text("license"));
}

void SettingsAboutPage::whenLicenseSelected() {
    if (fillingLicenseList)
        return;
    licensePosition = selectedPosition(dropdownLicense);
    showLicenseText();
}
