#include "communication/ReplySplitter.h"

#include "config/TextHelpers.h"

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

} // namespace

std::pair<std::string, std::string> splitReply(const std::string& reply, const std::string& tagId) {
    std::string_view output = between(reply, "<output_" + tagId + ">", "</output_" + tagId + ">");
    std::string_view addition = between(reply, "<addition_" + tagId + ">", "</addition_" + tagId + ">");
    if (output.empty()) {
        output = reply;
    }
    return {trimText(std::string(output)), trimText(std::string(addition))};
}
