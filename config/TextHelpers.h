#pragma once

#include <string>
#include <vector>

// Text helpers shared by the settings store, the model catalogue and the rest of the program.

// Pieces of a text cut at every delimiter, the way a line-reading stream cuts lines: an empty text gives
// no pieces, a delimiter at the very end gives no empty last piece, two delimiters in a row give an
// empty piece, and a leading delimiter gives an empty first piece.
std::vector<std::string> splitText(const std::string& text, char delimiter);

// The texts with the separator between neighbours and none after the last; no texts give "".
std::string joinTexts(const std::vector<std::string>& texts, const std::string& separator);

// The text without Unicode white space at either end (UTF-8; bytes that are not valid UTF-8 count as
// characters that are not white space).
std::string trimText(const std::string& text);

// The text with the ASCII letters A-Z in lower case; every other byte as it is.
std::string asciiLower(std::string text);

// A stored position read back: the decimal whole number in the value, or 0 when the value is empty,
// not a number, negative, out of the int range or not smaller than size (so a size of 0 always gives 0).
int parsePosition(const std::string& value, int size);
