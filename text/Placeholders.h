#pragma once

#include <string>
#include <vector>

// Filling the numbered slots of an interface text ("{0}" to "{9}").

// Puts values[n] in place of the first "{n}" of the text, for n = 0..9, in one pass: a value that itself holds
// "{1}" is not filled again. Later copies of a slot, and slots without a value, stay as they are.
std::string fillPlaceholders(const std::string& text, const std::vector<std::string>& values);

// The text with its first "{0}" replaced by the value; a text without one comes back unchanged.
inline std::string replacePlaceholder(const std::string& text, const std::string& value) {
    return fillPlaceholders(text, {value});
}
