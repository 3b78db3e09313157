#include "settings/SettingsAdvancedPage.h"

#include "communication/ServiceEndpoints.h"
#include "layout/AccessibleNames.h"
#include "layout/AppLayoutBuilder.h"
#include "settings/SettingsWidgets.h"

using namespace settings_widgets;

SettingsAdvancedPage::SettingsAdvancedPage(SettingsContext& context)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 5), baseUrlRows{{{settings_keys::openaiBaseUrl, kDefaultOpenAIBaseUrl},
                                                            {settings_keys::anthropicBaseUrl, kDefaultAnthropicBaseUrl},
                                                            {settings_keys::geminiBaseUrl, kDefaultGeminiBaseUrl}}},
      context(context), captionSizes(Gtk::SizeGroup::create(Gtk::SizeGroup::Mode::HORIZONTAL)) {
    set_margin(15);
    append(checkbuttonWatermark);
    append(checkbuttonStreamAnswers);
    labelBaseUrlNote.set_xalign(0.0f);
    labelBaseUrlNote.set_wrap(true);
    labelBaseUrlNote.set_margin_top(15);
    append(labelBaseUrlNote);
    for (auto& row : baseUrlRows) {
        row.entry.set_placeholder_text(row.defaultUrl);
        row.entry.set_hexpand(true);
        row.entry.set_input_purpose(Gtk::InputPurpose::URL);
        captionSizes->add_widget(row.label);
        labelAccessibly(row.entry, row.label);
        AppLayoutBuilder::addToToolbar(row.box, "  ", {{&row.label}, {&row.entry}});
        append(row.box);
    }
}

void SettingsAdvancedPage::connectHandlers() {
    checkbuttonWatermark.signal_toggled().connect(sigc::mem_fun(*this, &SettingsAdvancedPage::whenWatermarkToggled));
    checkbuttonStreamAnswers.signal_toggled().connect(
        sigc::mem_fun(*this, &SettingsAdvancedPage::whenStreamAnswersToggled));
    for (int service = 0; service < static_cast<int>(baseUrlRows.size()); ++service)
        baseUrlRows[service].entry.signal_changed().connect([this, service] { whenBaseUrlChanged(service); });
}

void SettingsAdvancedPage::loadSettings() {
    checkbuttonWatermark.set_active(context.config.getFlag(settings_keys::enableImagenWatermark));
    checkbuttonStreamAnswers.set_active(context.config.getStreamAnswers());
    const auto guard = loadingBaseUrls.block();
    for (auto& row : baseUrlRows) {
        row.entry.set_text(context.config.getValue(row.key));
        markUnusable(row);
    }
}

void SettingsAdvancedPage::whenWatermarkToggled() {
    context.config.setFlag(settings_keys::enableImagenWatermark, checkbuttonWatermark.get_active());
}

void SettingsAdvancedPage::whenStreamAnswersToggled() {
    // Loading the page sets the box too: only a change is written, so an untouched setting stays unwritten.
    if (checkbuttonStreamAnswers.get_active() != context.config.getStreamAnswers()) {
        context.config.setStreamAnswers(checkbuttonStreamAnswers.get_active());
    }
}

void SettingsAdvancedPage::whenBaseUrlChanged(int service) {
    BaseUrlRow& row = baseUrlRows.at(service);
    markUnusable(row);
    if (loadingBaseUrls.pending())
        return;
    context.config.setValue(row.key, row.entry.get_text());
}

// An address the requests would not use (they fall back to the default then) is marked as an error.
void SettingsAdvancedPage::markUnusable(BaseUrlRow& row) {
    const std::string value = row.entry.get_text();
    if (!value.empty() && usableBaseUrl(value, "").empty()) {
        row.entry.add_css_class("error");
        row.entry.set_tooltip_text(context.text("base_url_unusable"));
    } else {
        row.entry.remove_css_class("error");
        row.entry.set_tooltip_text("");
    }
}

void SettingsAdvancedPage::updateTexts() {
    checkbuttonWatermark.set_label(context.text("enable_imagen_watermark"));
    checkbuttonStreamAnswers.set_label(context.text("stream_answers"));
    labelBaseUrlNote.set_text(context.text("base_url_note"));
    for (auto& row : baseUrlRows) {
        setCaption(row.label, context.text(row.key.name));
        markUnusable(row);
    }
}
