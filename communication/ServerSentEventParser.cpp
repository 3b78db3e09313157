/*
 * Takes the lines of one event stream in order and gathers them into a pending event, which the
 * blank line after it hands out. Between calls the state is that event and whether it has had a
 * data line.
 */
#include "communication/ServerSentEventParser.h"

#include <utility>

std::optional<ServerSentEvent> ServerSentEventParser::feedLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (line.empty()) {
        std::optional<ServerSentEvent> event;
        if (hasData) {
            event = std::move(pending);
        }
        // Also reset when nothing is handed out, so the name of an event without data cannot pass
        // to the next one.
        pending = {};
        hasData = false;
        return event;
    }
    if (line.front() == ':') {
        return std::nullopt;
    }
    const auto colon = line.find(':');
    const std::string_view field = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') {
        value.remove_prefix(1);
    }
    if (field == "data") {
        // The flag decides, not the text: an empty first data line still counts, so "data:" then
        // "data: x" gives "\nx".
        if (hasData) {
            pending.data += '\n';
        }
        pending.data.append(value);
        hasData = true;
    } else if (field == "event") {
        pending.name.assign(value);
    }
    return std::nullopt;
}
