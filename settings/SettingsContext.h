#pragma once

#include "config/AppConfig.h"
#include "layout/UpdateBlocker.h"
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

    // Pending while prepareToShow refreshes the whole dialog.
    UpdateBlocker opening;
    int languagePosition = 0;
    int rolePosition = 0;
};
