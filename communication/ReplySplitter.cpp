#include "communication/ReplySplitter.h"

#include "config/TextHelpers.h"

#include <glib.h>

#include <string_view>

namespace {

// The text between the first opening and the first closing tag; when the closing tag comes first, everything
// after the opening tag. Empty when either tag is missing.
std::string_view between(std::string_view reply, const std::string& openTag, const std::string& closeTag) {
    const auto open = reply.find(openTag);
    const auto close = reply.find(closeTag);
    if (open == std::string_view::npos || close == std::string_view::npos) {
        return {};
    }
    const auto start = open + openTag.size();
    if (close < start) {
        return reply.substr(start);
    }
    return reply.substr(start, close - start);
}

// trimText decodes the whole text, and replies run to megabytes; for valid UTF-8 only the ends matter, and
// looking at them alone gives the same result.
std::string trimmed(std::string_view text) {
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) {
        return trimText(std::string(text));
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) {
        begin = g_utf8_next_char(begin);
    }
    while (end > begin) {
        const char* last = g_utf8_find_prev_char(begin, end);
        if (last == nullptr || !g_unichar_isspace(g_utf8_get_char(last))) {
            break;
        }
        end = last;
    }
    return std::string(begin, end);
}

} // namespace

std::pair<std::string, std::string> splitReply(const std::string& reply, const std::string& tagId) {
    std::string_view output = between(reply, "<output_" + tagId + ">", "</output_" + tagId + ">");
    std::string_view addition = between(reply, "<addition_" + tagId + ">", "</addition_" + tagId + ">");
    if (output.empty()) {
        output = reply;
    }
    return {trimmed(output), trimmed(addition)};
}
