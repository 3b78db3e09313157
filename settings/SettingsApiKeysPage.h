#pragma once

#include "config/AppConfig.h"
#include "settings/SettingsContext.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <array>
#include <string>

// One API key per provider, entered once and kept in the desktop's secret store. A stored key is never shown
// again: the page only says that it is stored and offers to replace it.
class SettingsApiKeysPage : public Gtk::Box {
public:
    explicit SettingsApiKeysPage(SettingsContext& context);

    void connectHandlers();

    void setStoredFlags(const ApiKeyPresence& presence);
    // Ends every replacement without saving, and forgets a failed save.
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
    bool isStored(int position) const { return stored.at(position); }
    bool isReplacing(int position) const { return replacing.at(position); }

    void whenApiKeyNameSelected();
    void whenApiKeyTextChanged();
    void whenButtonSaveApiKeyClicked();
    void whenButtonModifyApiKeyClicked();

    Gtk::DropDown dropdownKeyName;
    Gtk::Entry entryKey;
    Gtk::Label labelMessage;
    Gtk::Box boxButtons{Gtk::Orientation::HORIZONTAL, 5};
    Gtk::Button buttonSave;
    Gtk::Button buttonModify;

private:
    SettingsContext& context;
    std::array<bool, 3> stored{};
    std::array<bool, 3> replacing{};
    // Set when the secret store did not keep the key just saved.
    bool storeFailed = false;
    int keyNamePosition = 0;
    std::string currentKeyName;
    bool fillingKeyNameList = false;
};
