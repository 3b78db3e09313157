#include "config/TextHelpers.h"

#include <glib.h>

#include <charconv>

std::vector<std::string> splitText(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string joinTexts(const std::vector<std::string>& texts, const std::string& separator) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            joined += separator;
        }
        joined += texts[i];
    }
    return joined;
}

std::string asciiLower(std::string text) {
    for (char& c : text) {
        c = g_ascii_tolower(c);
    }
    return text;
}

namespace {

// The Unicode white space character that starts at data[i], or 0 bytes when the character there is anything else
// (including bytes that are not valid UTF-8, which never count as white space).
std::size_t spaceLengthAt(const char* data, std::size_t i, std::size_t size) {
    gunichar c = g_utf8_get_char_validated(data + i, static_cast<gssize>(size - i));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !g_unichar_isspace(c)) {
        return 0;
    }
    return static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(data[i])]);
}

} // namespace

// Only the two ends are looked at: replies run to megabytes.
std::string trimText(const std::string& text) {
    const char* data = text.data();
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        std::size_t length = spaceLengthAt(data, begin, end);
        if (length == 0) {
            break;
        }
        begin += length;
    }
    // From the back, the last character starts at the last byte that is not a continuation byte; it is white
    // space only when it is valid and runs exactly to the end.
    while (end > begin) {
        std::size_t lead = end - 1;
        while (lead > begin && end - lead < 4 && (static_cast<unsigned char>(data[lead]) & 0xC0) == 0x80) {
            --lead;
        }
        if (spaceLengthAt(data, lead, end) != end - lead) {
            break;
        }
        end = lead;
    }
    return text.substr(begin, end - begin);
}

int parsePosition(const std::string& value, int size) {
    int position = 0;
    const char* first = value.data();
    const char* last = first + value.size();
    auto [stop, error] = std::from_chars(first, last, position);
    if (value.empty() || error != std::errc() || stop != last || position < 0 || position >= size) {
        return 0;
    }
    return position;
}
