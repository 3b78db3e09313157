#pragma once

#include <optional>
#include <string>
#include <string_view>

// One server-sent event: its name ("" without an event: line) and its data: lines joined with "\n".
struct ServerSentEvent {
    std::string name;
    std::string data;
};

// Builds events from the lines of an event stream: a blank line ends an event, lines starting with ":" are
// comments, "field: value" loses one blank after the colon, unknown fields (id, retry) are ignored, and an
// event without data is no event. Lines come without their line break (a trailing carriage return is dropped).
class ServerSentEventParser {
public:
    // The event that this line completes, if any.
    std::optional<ServerSentEvent> feedLine(std::string_view line);

private:
    ServerSentEvent pending;
    bool hasData = false;
};
