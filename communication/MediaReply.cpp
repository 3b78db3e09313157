#include "communication/MediaReply.h"

#include <glib.h>

#include <array>
#include <charconv>
#include <cstring>

namespace {

// Shorter strings are left to the parser: not worth a stand-in.
constexpr std::size_t longTextCharacters = 4096;

constexpr std::array<bool, 256> makeBase64Characters() {
    std::array<bool, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = true;
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        table[c] = true;
    }
    for (int c = '0'; c <= '9'; ++c) {
        table[c] = true;
    }
    table['+'] = table['/'] = table['='] = true;
    return table;
}

constexpr std::array<bool, 256> base64Characters = makeBase64Characters();

} // namespace

MediaReply::MediaReply(const std::string& body)
    : standInPrefix("parlavox-" + std::to_string(g_random_int()) + "-" + std::to_string(g_random_int()) + "-") {
    const char* data = body.data();
    const std::size_t size = body.size();
    std::string swapped;
    std::size_t copied = 0;
    std::size_t at = 0;
    // Outside strings, valid JSON has quotes only where strings begin; inside, a backslash escapes the next
    // character, so a quote after one does not end the string.
    while (at < size) {
        const void* quote = std::memchr(data + at, '"', size - at);
        if (quote == nullptr) {
            break;
        }
        const std::size_t start = static_cast<const char*>(quote) - data + 1;
        std::size_t end = start;
        bool plain = true;
        while (end < size && data[end] != '"') {
            // Unsigned, because a plain char may be negative from 0x80 up and would index outside
            // the table.
            const auto c = static_cast<unsigned char>(data[end]);
            if (c == '\\') {
                plain = false;
                // Steps over the escaped character too; a backslash as the last byte puts end past
                // size, which the check after the loop catches.
                end += 2;
            } else {
                plain = plain && base64Characters[c];
                ++end;
            }
        }
        if (end >= size) {
            break; // unterminated: the parser will say so
        }
        if (plain && end - start >= longTextCharacters) {
            // start lies just after the opening quote and copied moves to the closing one, so both
            // quotes reach the copy and only the text between them changes.
            swapped.append(data + copied, start - copied);
            swapped += standInPrefix + std::to_string(longTexts.size());
            longTexts.emplace_back(data + start, end - start);
            copied = end;
        }
        at = end + 1;
    }
    if (longTexts.empty()) {
        reply = std::make_unique<JsonReply>(body);
    } else {
        swapped.append(data + copied, size - copied);
        reply = std::make_unique<JsonReply>(swapped);
    }
}

std::optional<std::string_view> MediaReply::stringText(JsonObject* object, const char* name) const {
    const char* text = stringMember(object, name);
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string_view view(text, std::strlen(text));
    if (!longTexts.empty() && view.size() > standInPrefix.size() &&
        view.substr(0, standInPrefix.size()) == standInPrefix) {
        // The rest must be a number and nothing else, below longTexts.size(): with two long texts,
        // "1" gives the second, while "2" or "1x" falls through to the text itself.
        const std::string_view number = view.substr(standInPrefix.size());
        std::size_t index = 0;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), index);
        if (error == std::errc() && end == number.data() + number.size() && index < longTexts.size()) {
            return longTexts[index];
        }
    }
    return view;
}
