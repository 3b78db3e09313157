#include "settings/SettingsApiKeysPage.h"

#include "config/TextHelpers.h"
#include "settings/SettingsRules.h"
#include "settings/SettingsWidgets.h"

using namespace settings_widgets;

SettingsApiKeysPage::SettingsApiKeysPage(SettingsContext& context)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 5), context(context) {
    set_margin(15);
    entryKey.set_visibility(false);
    entryKey.set_input_purpose(Gtk::InputPurpose::PASSWORD);
    labelMessage.set_xalign(0.0f);
    labelMessage.set_wrap(true);
    buttonSave.set_size_request(80, -1);
    buttonModify.set_size_request(80, -1);
    boxButtons.set_halign(Gtk::Align::CENTER);
    boxButtons.append(buttonSave);
    boxButtons.append(buttonModify);
    append(dropdownKeyName);
    append(entryKey);
    append(labelMessage);
    append(boxButtons);
}

void SettingsApiKeysPage::connectHandlers() {
    dropdownKeyName.property_selected().signal_changed().connect(
        sigc::mem_fun(*this, &SettingsApiKeysPage::whenApiKeyNameSelected));
    entryKey.signal_changed().connect(sigc::mem_fun(*this, &SettingsApiKeysPage::whenApiKeyTextChanged));
    buttonSave.signal_clicked().connect(sigc::mem_fun(*this, &SettingsApiKeysPage::whenButtonSaveApiKeyClicked));
    buttonModify.signal_clicked().connect(sigc::mem_fun(*this, &SettingsApiKeysPage::whenButtonModifyApiKeyClicked));
}

void SettingsApiKeysPage::setStoredFlags(const ApiKeyPresence& presence) {
    stored = {presence.openAI, presence.anthropic, presence.gemini};
}

void SettingsApiKeysPage::clearReplacing() {
    replacing = {};
    storeFailed = false;
}

void SettingsApiKeysPage::setKeyNamePosition(int position) {
    const int count = static_cast<int>(context.catalog.apiKeyNames.size());
    keyNamePosition = position >= 0 && position < count ? position : 0;
    currentKeyName = context.catalog.apiKeyNames.at(keyNamePosition);
}

void SettingsApiKeysPage::fillKeyNameList() {
    GuardFlag guard(fillingKeyNameList);
    setDropDownItems(dropdownKeyName, context.texts.getLocalizedApiKeyNames(context.languagePosition));
    selectPosition(dropdownKeyName, keyNamePosition);
    currentKeyName = context.catalog.apiKeyNames.at(keyNamePosition);
}

void SettingsApiKeysPage::updateApiKeyWidgets() {
    const bool isStored = stored.at(keyNamePosition);
    const bool editable = !isStored || replacing.at(keyNamePosition);
    entryKey.set_visible(editable);
    entryKey.set_editable(editable);
    buttonSave.set_visible(editable);
    buttonModify.set_visible(isStored && !replacing.at(keyNamePosition));
    if (buttonModify.get_visible())
        buttonModify.set_sensitive(true);
    if (buttonSave.get_visible())
        buttonSave.set_sensitive(!trimText(entryKey.get_text()).empty());
}

void SettingsApiKeysPage::updateApiKeyMessage() {
    std::string message = context.text(
        settings_rules::apiKeyMessageKey(keyNamePosition, stored.at(keyNamePosition), replacing.at(keyNamePosition)));
    if (storeFailed)
        message = context.text("api_key_not_stored") + "\n" + message;
    labelMessage.set_text(message);
}

void SettingsApiKeysPage::whenApiKeyNameSelected() {
    if (context.opening || fillingKeyNameList)
        return;
    const int position = selectedPosition(dropdownKeyName);
    if (position < 0)
        return;
    setKeyNamePosition(position);
    clearReplacing();
    updateApiKeyWidgets();
    updateApiKeyMessage();
}

void SettingsApiKeysPage::whenApiKeyTextChanged() {
    if (buttonSave.get_visible())
        buttonSave.set_sensitive(!trimText(entryKey.get_text()).empty());
}

void SettingsApiKeysPage::whenButtonModifyApiKeyClicked() {
    replacing.at(keyNamePosition) = true;
    storeFailed = false;
    entryKey.set_text("");
    updateApiKeyWidgets();
    updateApiKeyMessage();
    entryKey.grab_focus();
}

void SettingsApiKeysPage::whenButtonSaveApiKeyClicked() {
    const std::string typed = entryKey.get_text();
    const std::string key = trimText(typed);
    if (key.empty())
        return;
    context.config.setValue(currentKeyName, typed);
    entryKey.set_text("");
    setStoredFlags(context.config.getApiKeyPresence());
    // The store reports no failure of its own: a locked or refusing keyring shows only in what reads back.
    storeFailed = context.config.getValue(currentKeyName) != key;
    if (!storeFailed)
        replacing.at(keyNamePosition) = false;
    updateApiKeyWidgets();
    updateApiKeyMessage();
    context.notifySettingsChanged();
}

void SettingsApiKeysPage::updateTexts() {
    buttonSave.set_label(context.text("save"));
    buttonModify.set_label(context.text("modify"));
}
