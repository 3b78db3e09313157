/*
 * Copies a text from left to right into a new string and swaps numbered slots such as "{0}" for
 * the values of the same number. The scan reads only the source text and writes only the result,
 * so inserted values are never searched for slots themselves. A small table of flags remembers
 * which numbers have been used, which limits each number to one replacement per call.
 */
#include "text/Placeholders.h"

#include <array>

// Both arguments are only read. An empty text skips the loop and gives an empty string, and an
// empty list of values gives back the text as it was. Surplus values are ignored: with text "{1}"
// and values "a", "b" the result is "b", and "a" appears nowhere.
std::string fillPlaceholders(const std::string& text, const std::vector<std::string>& values) {
    std::string result;
    // One flag for each digit a slot can hold. The braces initialise all ten to false; without
    // them the array would start with indeterminate values.
    std::array<bool, 10> filled{};
    std::size_t at = 0;
    while (at < text.size()) {
        // The length test stands before the reads of the next two characters, so a text ending in
        // "{" or "{1" is copied and nothing past its end is looked at. Exactly one digit must
        // stand between the braces: in "{10}" the third character is "0" and not "}", so it stays
        // ordinary text.
        if (text[at] == '{' && at + 2 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '9' &&
            text[at + 2] == '}') {
            // The digit characters are consecutive, so the subtraction gives 0 to 9, which always
            // fits the array of flags.
            const auto index = static_cast<std::size_t>(text[at + 1] - '0');
            // The size test comes first because a slot may have a higher number than there are
            // values. With the single value "a", the text "{0} {0} {1}" becomes "a {0} {1}": the
            // second "{0}" is already filled, and 1 is not below the size of 1.
            if (index < values.size() && !filled[index]) {
                filled[index] = true;
                result += values[index];
                // Steps over the brace, the digit and the closing brace, so that none of the three
                // is copied after the value.
                at += 3;
                continue;
            }
        }
        // A slot that is not filled loses only its opening brace to this step; its digit and
        // closing brace follow in the next rounds. Moving by a single character also finds a slot
        // right after a stray brace: "{{0}" with the value "a" gives "{a".
        result += text[at];
        ++at;
    }
    // Bytes outside a filled slot have been copied unchanged and in order, so UTF-8 characters of
    // several bytes stay whole.
    return result;
}
