#pragma once

#include "config/AppConfig.h"
#include "layout/UpdateBlocker.h"
#include "text/AppCatalog.h"
#include "text/AppTexts.h"

#include <any>
#include <map>
#include <string>

// Per role id: the stored values of the role's elements, by element name.
using RoleWidgetValues = std::map<std::string, std::map<std::string, std::any>>;

// What the areas of the main window share with the window that owns them: references into the window's settings
// store, catalogue and texts, its current language, role and model, and the per-role store of element values with
// its restoring flag. The areas read the window's state through it, so they always see it as it is now.
struct WindowAreaContext {
    AppConfig& config;
    const AppCatalog& catalog;
    const AppTexts& texts;
    const int& languagePosition;
    const std::string& currentRole;
    const std::string& currentAIModel;
    RoleWidgetValues& roleWidgetValues;
    // Pending while a role's stored values are put back into the form: change handlers then write no settings.
    const UpdateBlocker& restoringRoleValues;

    // The interface text of a key in the window's language.
    std::string text(const std::string& key) const;
};
