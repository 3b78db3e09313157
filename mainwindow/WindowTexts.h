#pragma once

#include "text/AppTexts.h"

#include <string>
#include <vector>

// Interface texts that only the main window uses and that the main text table does not hold: same keys, languages
// and positions as AppTexts. getWindowText looks here when the main table has no such key.
std::string getExtraWindowText(int languagePosition, const std::string& key);

// Every key of the extra table, in table order.
std::vector<std::string> getExtraWindowTextKeys();

// The text for the key: the main table first, then the extra table; "" for an unknown key.
std::string getWindowText(const AppTexts& texts, int languagePosition, const std::string& key);

// Puts values[n] in place of the first "{n}" of the text, for n = 0..9, in one pass: a value that itself holds
// "{1}" is not filled again. Placeholders without a value stay as they are.
std::string fillPlaceholders(const std::string& text, const std::vector<std::string>& values);
