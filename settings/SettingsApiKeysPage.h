#pragma once

#include "config/AppConfig.h"
#include "layout/UpdateBlocker.h"
#include "settings/KeyringCalls.h"
#include "settings/SettingsContext.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>
#include <gtkmm/passwordentry.h>

#include <array>
#include <string>

// One API key per provider, entered once and kept in the desktop's secret store. A stored key is never shown
// again: the page only says where it is kept and offers to replace or remove it. Every keyring call runs off the
// main loop (a locked keyring may wait on its unlock prompt); the page shows what it learns when the call answers.
class SettingsApiKeysPage : public Gtk::Box {
public:
    explicit SettingsApiKeysPage(SettingsContext& context);

    void connectHandlers();

    // Asks the keyring (and the settings file and the environment) where each key is kept; the page waits for the
    // answer. A keyring that is locked shows its unlock prompt. When the answer differs from what the main window
    // knew (presence), the page announces a settings change. While a save or removal is on its way nothing is asked:
    // its answer, read after the change, is the newer one and is always shown.
    void readKeyStates(const ApiKeyPresence& presence);
    // Ends every replacement without saving, forgets a failed save and empties the key entry.
    void clearReplacing();
    // The key name position to open on; anything outside the list opens the first key name.
    void setKeyNamePosition(int position);
    // Localized key names; selects the key name position and sets the current key name.
    void fillKeyNameList();
    void updateApiKeyWidgets();
    void updateApiKeyMessage();
    void updateTexts();

    int getKeyNamePosition() const { return keyNamePosition; }
    const std::string& getCurrentKeyName() const { return currentKeyName; }
    // Kept in the keyring or in the settings file (a key from the environment is not stored).
    bool isStored(int position) const;
    bool isReplacing(int position) const { return replacing.at(position); }
    ApiKeySource getSource(int position) const { return states.at(position).source; }
    // A keyring call has not answered yet.
    bool isWaiting() const { return calls.waiting(); }

    void whenApiKeyNameSelected();
    void whenApiKeyTextChanged();
    void whenButtonSaveApiKeyClicked();
    void whenButtonModifyApiKeyClicked();
    void whenButtonRemoveApiKeyClicked();

    Gtk::DropDown dropdownKeyName;
    Gtk::PasswordEntry entryKey;
    Gtk::Label labelMessage;
    Gtk::Box boxButtons{Gtk::Orientation::HORIZONTAL, 5};
    Gtk::Button buttonSave;
    Gtk::Button buttonModify;
    Gtk::Button buttonRemove;

private:
    using KeyStates = std::array<ApiKeyStatus, 3>;
    struct ChangeResult {
        bool kept = false;
        KeyStates states;
    };
    // Runs on a keyring thread: the state of every key, asking to unlock a locked keyring at most once.
    static KeyStates readStates();
    void startChange(const std::string& value, const char* failureKey);
    void applyStates(const KeyStates& answered);

    SettingsContext& context;
    KeyStates states{};
    ApiKeyPresence knownPresence;
    std::array<bool, 3> replacing{};
    // The text key of the note put before the message when the last save or removal was not kept, or nullptr.
    const char* failureKey = nullptr;
    int keyNamePosition = 0;
    std::string currentKeyName;
    UpdateBlocker fillingKeyNameList;
    KeyringCalls calls;
};
