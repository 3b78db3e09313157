/*
 * Shows one provider key at a time and derives the widgets and the message from the last known
 * states, the replacing flags and whether a keyring call is waiting. Reading, saving and removing
 * run on a keyring thread; their answers come back through applyStates, which stores the states of
 * all keys and redraws the page. One position links the drop-down, the states, the replacing flags
 * and the provider traits, so these must share the same order. Code that changes what the page
 * depends on has to call both updateApiKeyWidgets and updateApiKeyMessage afterwards.
 */
#include "settings/SettingsApiKeysPage.h"

#include "config/TextHelpers.h"
#include "layout/AccessibleNames.h"
#include "layout/DropDownItems.h"
#include "settings/SettingsRules.h"
#include "settings/SettingsWidgets.h"
#include "text/Placeholders.h"
#include "text/ProviderTraits.h"

namespace {

// A key from the environment does not count, so the entry and Save stay available for it while
// Modify and Remove stay hidden.
bool storedIn(const ApiKeyStatus& status) {
    return status.source == ApiKeySource::Keyring || status.source == ApiKeySource::SettingsFile;
}

} // namespace

SettingsApiKeysPage::SettingsApiKeysPage(SettingsContext& context)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 5), context(context) {
    set_margin(15);
    entryKey.set_show_peek_icon(true);
    labelMessage.set_xalign(0.0f);
    labelMessage.set_wrap(true);
    for (Gtk::Button* button : {&buttonSave, &buttonModify, &buttonRemove}) {
        button->set_size_request(80, -1);
        boxButtons.append(*button);
    }
    boxButtons.set_halign(Gtk::Align::CENTER);
    append(dropdownKeyName);
    append(entryKey);
    append(labelMessage);
    append(boxButtons);
    // A screen reader names the entry by the chosen key name (see updateApiKeyWidgets); the message tells its state.
    describeAccessibly(entryKey, labelMessage);
}

void SettingsApiKeysPage::connectHandlers() {
    dropdownKeyName.property_selected().signal_changed().connect(
        sigc::mem_fun(*this, &SettingsApiKeysPage::whenApiKeyNameSelected));
    entryKey.signal_changed().connect(sigc::mem_fun(*this, &SettingsApiKeysPage::whenApiKeyTextChanged));
    buttonSave.signal_clicked().connect(sigc::mem_fun(*this, &SettingsApiKeysPage::whenButtonSaveApiKeyClicked));
    buttonModify.signal_clicked().connect(sigc::mem_fun(*this, &SettingsApiKeysPage::whenButtonModifyApiKeyClicked));
    buttonRemove.signal_clicked().connect(sigc::mem_fun(*this, &SettingsApiKeysPage::whenButtonRemoveApiKeyClicked));
}

bool SettingsApiKeysPage::isStored(int position) const {
    return storedIn(states.at(position));
}

// Runs away from the main loop, so it is static, builds its own AppConfig and touches no member or
// widget of the page.
SettingsApiKeysPage::KeyStates SettingsApiKeysPage::readStates() {
    const AppConfig config;
    KeyStates read;
    // The first read may show the unlock prompt. If key 0 comes back locked, keys 1 and 2 are read
    // without a prompt, so a user who cancels is asked once and not three times.
    KeyringAccess access = KeyringAccess::AskToUnlock;
    for (std::size_t i = 0; i < read.size(); ++i) {
        read[i] = config.getApiKeyStatus(std::string(allProviderTraits()[i].apiKeyName), access);
        // The user cancelled the unlock prompt: do not show it again for the next key.
        if (read[i].keyringLocked)
            access = KeyringAccess::WithoutPrompt;
    }
    return read;
}

void SettingsApiKeysPage::readKeyStates(const ApiKeyPresence& presence) {
    knownPresence = presence;
    // Not started while a save or removal waits (reopening the dialog): that answer is the newer one.
    calls.start<KeyStates>(&SettingsApiKeysPage::readStates, [this](const KeyStates& answered) {
        applyStates(answered);
        // The main window read the keys without unlocking the keyring; after an unlock it may know too little.
        const ApiKeyPresence found = {answered[0].source != ApiKeySource::None,
                                      answered[1].source != ApiKeySource::None,
                                      answered[2].source != ApiKeySource::None};
        // Example: the main window knew of no OpenAI key because the keyring was locked; after the
        // unlock the source is Keyring, so true differs from false and the change is announced.
        // Equal presence announces nothing.
        if (found.openAI != knownPresence.openAI || found.anthropic != knownPresence.anthropic ||
            found.gemini != knownPresence.gemini) {
            knownPresence = found;
            context.notifySettingsChanged();
        }
    });
    // Redrawn right after the call is started, so the page shows the checking message and disabled
    // buttons until the answer redraws it.
    updateApiKeyWidgets();
    updateApiKeyMessage();
}

void SettingsApiKeysPage::applyStates(const KeyStates& answered) {
    states = answered;
    updateApiKeyWidgets();
    updateApiKeyMessage();
}

// Resets the flags of all keys, not just the one shown, and leaves the redrawing of buttons and
// message to the caller, as whenApiKeyNameSelected does.
void SettingsApiKeysPage::clearReplacing() {
    replacing = {};
    failureKey = nullptr;
    // A key typed and not saved must never end up saved under another name or after reopening.
    entryKey.set_text("");
}

void SettingsApiKeysPage::setKeyNamePosition(int position) {
    const int count = static_cast<int>(context.catalog.apiKeyNames.size());
    // With three names, -1 and 3 both become 0. The list must hold at least one name, since at()
    // throws on an empty one. The drop-down itself is not moved here; fillKeyNameList does that.
    keyNamePosition = position >= 0 && position < count ? position : 0;
    currentKeyName = context.catalog.apiKeyNames.at(keyNamePosition);
}

void SettingsApiKeysPage::fillKeyNameList() {
    // Swapping the items can change the selection. Unguarded, whenApiKeyNameSelected would take
    // that for a choice, move keyNamePosition and empty the entry.
    const auto guard = fillingKeyNameList.block();
    setDropDownItems(dropdownKeyName, context.texts.getLocalizedApiKeyNames(context.languagePosition));
    selectPosition(dropdownKeyName, keyNamePosition);
    currentKeyName = context.catalog.apiKeyNames.at(keyNamePosition);
}

void SettingsApiKeysPage::updateApiKeyWidgets() {
    setAccessibleLabel(entryKey, getSelectedItemText(dropdownKeyName));
    const bool waiting = calls.waiting();
    const bool stored = isStored(keyNamePosition);
    // A key that is not stored shows the entry and Save; a stored one shows Modify and Remove
    // instead; a stored one being replaced shows the entry and Save again.
    const bool editable = !stored || replacing.at(keyNamePosition);
    entryKey.set_visible(editable);
    entryKey.set_editable(editable);
    buttonSave.set_visible(editable);
    // Text of blanks alone cannot be saved. An empty value is how startChange is told to remove a
    // key, so Save must not offer one.
    buttonSave.set_sensitive(!waiting && !trimText(entryKey.get_text()).empty());
    buttonModify.set_visible(stored && !replacing.at(keyNamePosition));
    buttonRemove.set_visible(buttonModify.get_visible());
    buttonModify.set_sensitive(!waiting);
    buttonRemove.set_sensitive(!waiting);
}

void SettingsApiKeysPage::updateApiKeyMessage() {
    std::string message;
    const ApiKeyStatus& status = states.at(keyNamePosition);
    const bool replacingKey = replacing.at(keyNamePosition);
    // Checked first because the states are out of date while a call is on its way. The locked
    // message comes after all sources, so it appears only when no key was found anywhere.
    if (calls.waiting()) {
        message = context.text("api_key_checking");
    } else if (status.source == ApiKeySource::Keyring) {
        message = context.text(settings_rules::apiKeyMessageKey(keyNamePosition, true, replacingKey));
        if (!replacingKey) {
            // Appended in two steps: GCC 12 at -O2 warns (falsely) about "\n" + std::string here.
            message += '\n';
            message += context.text("api_key_kept_in_keyring");
        }
    } else if (status.source == ApiKeySource::SettingsFile) {
        message = replacingKey ? context.text(settings_rules::apiKeyMessageKey(keyNamePosition, true, true))
                               : context.text(status.keyringRunning ? "api_key_in_settings_file_keyring_running"
                                                                    : "api_key_in_settings_file");
    } else if (status.source == ApiKeySource::Environment) {
        message = replacePlaceholder(context.text("api_key_from_environment"),
                                     std::string(allProviderTraits()[keyNamePosition].environmentVariable));
    } else if (status.keyringLocked) {
        message = context.text("api_key_keyring_locked");
    } else {
        message = context.text(settings_rules::apiKeyMessageKey(keyNamePosition, false, false));
    }
    // The note on a failed change stands above the current state instead of replacing it, and is
    // held back while a new call is waiting.
    if (failureKey != nullptr && !calls.waiting())
        message = context.text(failureKey) + "\n" + message;
    labelMessage.set_text(message);
}

void SettingsApiKeysPage::whenApiKeyNameSelected() {
    // Selections made while the dialog opens or the list is filled are not the user's and must not
    // clear the entry.
    if (context.opening.pending() || fillingKeyNameList.pending())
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
    // While Save is hidden there is nothing to update; updateApiKeyWidgets sets its sensitivity
    // again when it shows it.
    if (buttonSave.get_visible())
        buttonSave.set_sensitive(!calls.waiting() && !trimText(entryKey.get_text()).empty());
}

void SettingsApiKeysPage::whenButtonModifyApiKeyClicked() {
    // This only opens the entry. The stored key stays in place until a new one is saved.
    replacing.at(keyNamePosition) = true;
    failureKey = nullptr;
    entryKey.set_text("");
    updateApiKeyWidgets();
    updateApiKeyMessage();
    entryKey.grab_focus();
}

void SettingsApiKeysPage::whenButtonSaveApiKeyClicked() {
    // Copied before the entry is emptied, so the key does not stay in the widget while the call
    // runs. After a failed save it has to be typed again.
    const std::string typed = entryKey.get_text();
    if (trimText(typed).empty() || calls.waiting())
        return;
    entryKey.set_text("");
    startChange(typed, "api_key_not_stored");
}

void SettingsApiKeysPage::whenButtonRemoveApiKeyClicked() {
    if (!isStored(keyNamePosition) || calls.waiting())
        return;
    startChange("", "api_key_not_removed");
}

// Saves (or with an empty value removes) the current key on a keyring thread, then shows where every key is.
void SettingsApiKeysPage::startChange(const std::string& value, const char* failure) {
    // Both are copied because another key name may be chosen before the answer arrives. A save
    // begun at position 1 then still ends the replacement of key 1, even if key 2 is shown by
    // then.
    const int position = keyNamePosition;
    const std::string keyName = currentKeyName;
    calls.startChange<ChangeResult>(
        [keyName, value] {
            // This part runs on the keyring thread and uses only its captured copies. The states
            // are read after the write, so they show where the key really ended up.
            ChangeResult result;
            result.kept = AppConfig().saveApiKey(keyName, value);
            result.states = readStates();
            return result;
        },
        [this, position, failure](const ChangeResult& result) {
            failureKey = result.kept ? nullptr : failure;
            // A change that was not kept leaves the replacement open, so the user can try again at
            // once. The flag is set before applyStates because the redraw depends on it.
            if (result.kept)
                replacing.at(position) = false;
            applyStates(result.states);
            // Announced whether or not the change was kept, since the states were read afresh
            // either way.
            context.notifySettingsChanged();
        });
    updateApiKeyWidgets();
    updateApiKeyMessage();
}

void SettingsApiKeysPage::updateTexts() {
    buttonSave.set_label(context.text("save"));
    buttonModify.set_label(context.text("modify"));
    buttonRemove.set_label(context.text("remove"));
    setAccessibleLabel(dropdownKeyName, context.text("api_keys"));
}
