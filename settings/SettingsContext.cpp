#include "settings/SettingsContext.h"

#include "settings/SettingsTexts.h"

std::string SettingsContext::text(const std::string& key) const {
    std::string found = texts.getText(languagePosition, key);
    return found.empty() ? getSettingsText(languagePosition, key) : found;
}
