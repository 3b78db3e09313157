#pragma once

#include <string>
#include <vector>

// Interface texts that only the settings dialog uses and that the main text table does not hold (yet): same keys,
// languages and positions as AppTexts. SettingsContext::text looks here when the main table has no such key.
std::string getSettingsText(int languagePosition, const std::string& key);

// Every key of this table, in table order.
std::vector<std::string> getSettingsTextKeys();
