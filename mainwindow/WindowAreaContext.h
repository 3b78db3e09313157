#pragma once

#include "config/AppConfig.h"
#include "mainwindow/RoleSession.h"
#include "text/AppCatalog.h"
#include "text/AppTexts.h"

#include <string>

// What the areas of the main window share with the window that owns them: references into the window's settings
// store, catalogue and texts, its current language, role and model, and the roles' sessions. The areas read the
// window's state through it, so they always see it as it is now.
struct WindowAreaContext {
    AppConfig& config;
    const AppCatalog& catalog;
    const AppTexts& texts;
    const int& languagePosition;
    const AiRole& currentRole;
    const std::string& currentAIModel;
    RoleSessions& sessions;

    // The interface text of a key in the window's language.
    std::string text(const std::string& key) const;
};
