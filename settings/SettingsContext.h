#pragma once

#include "config/AppConfig.h"
#include "text/AppCatalog.h"
#include "text/AppTexts.h"

#include <sigc++/signal.h>

#include <string>

// What the pages of the settings dialog share: the dialog's own texts, settings store and catalogue, the state
// handed over by the main window when the dialog opens, and the dialog's change notification.
class SettingsContext {
public:
    explicit SettingsContext(sigc::signal<void()>& settingsChanged) : signalSettingsChanged(settingsChanged) {}
    SettingsContext(const SettingsContext&) = delete;
    SettingsContext& operator=(const SettingsContext&) = delete;

    // The interface text of a key in the current interface language.
    std::string text(const std::string& key) const;

    // Tells the main window that something it shows may have changed.
    void notifySettingsChanged() { signalSettingsChanged.emit(); }

    AppTexts texts;
    AppConfig config;
    AppCatalog catalog;

    sigc::signal<void()>& signalSettingsChanged;

    // Set while prepareToShow refreshes the whole dialog.
    bool opening = false;
    int languagePosition = 0;
    int rolePosition = 0;
};

// Sets a guard flag for the lifetime of the object and restores its previous value afterwards, also when an
// exception passes, so that change handlers ignore the programmatic updates made meanwhile.
class GuardFlag {
public:
    explicit GuardFlag(bool& flag) : flag(flag), previous(flag) { flag = true; }
    ~GuardFlag() { flag = previous; }
    GuardFlag(const GuardFlag&) = delete;
    GuardFlag& operator=(const GuardFlag&) = delete;

private:
    bool& flag;
    bool previous;
};
