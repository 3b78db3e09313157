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

std::string trimText(const std::string& text) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t begin = std::string::npos;
    std::size_t end = 0;
    std::size_t i = 0;
    while (i < size) {
        gunichar c = g_utf8_get_char_validated(data + i, static_cast<gssize>(size - i));
        std::size_t length = 1;
        bool space = false;
        if (c != static_cast<gunichar>(-1) && c != static_cast<gunichar>(-2)) {
            length = static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(data[i])]);
            space = g_unichar_isspace(c);
        }
        if (!space) {
            if (begin == std::string::npos) {
                begin = i;
            }
            end = i + length;
        }
        i += length;
    }
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin);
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
