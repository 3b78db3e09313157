/*
 * Looks up interface texts at the context's current languagePosition.
 */
#include "settings/SettingsContext.h"

std::string SettingsContext::text(const std::string& key) const {
    return texts.getText(languagePosition, key);
}
