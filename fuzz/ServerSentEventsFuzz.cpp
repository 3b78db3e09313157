// Reading an event stream: the bytes go through the same line reader the stream uses, and the events must be
// those of a plain reading of the format: lines end at a line feed (a carriage return before it is dropped),
// a blank line ends an event, an event without data is none, and what stays unfinished at the end is no event.
#include "FuzzSupport.h"

#include "communication/ServerSentEventParser.h"

#include <gio/gio.h>

#include <vector>

namespace {

std::vector<ServerSentEvent> readThroughStream(const std::string& bytes) {
    GInputStream* memory =
        g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    GDataInputStream* lines = g_data_input_stream_new(memory);
    g_data_input_stream_set_newline_type(lines, G_DATA_STREAM_NEWLINE_TYPE_LF);
    ServerSentEventParser parser;
    std::vector<ServerSentEvent> events;
    for (;;) {
        gsize length = 0;
        char* line = g_data_input_stream_read_line(lines, &length, nullptr, nullptr);
        if (line == nullptr) {
            break;
        }
        if (std::optional<ServerSentEvent> event = parser.feedLine(std::string_view(line, length))) {
            events.push_back(std::move(*event));
        }
        g_free(line);
    }
    g_object_unref(lines);
    g_object_unref(memory);
    return events;
}

std::vector<ServerSentEvent> readPlainly(const std::string& bytes) {
    std::vector<ServerSentEvent> events;
    std::string name;
    std::string data;
    bool hasData = false;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            if (hasData) {
                events.push_back({name, data});
            }
            name.clear();
            data.clear();
            hasData = false;
            continue;
        }
        if (line[0] == ':') {
            continue;
        }
        const std::size_t colon = line.find(':');
        const std::string field = line.substr(0, colon);
        std::string value;
        if (colon != std::string::npos) {
            value = line.substr(colon + 1);
            if (!value.empty() && value[0] == ' ') {
                value.erase(0, 1);
            }
        }
        if (field == "data") {
            data += (hasData ? "\n" : "") + value;
            hasData = true;
        } else if (field == "event") {
            name = value;
        }
    }
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<ServerSentEvent> read = readThroughStream(bytes);
    const std::vector<ServerSentEvent> expected = readPlainly(bytes);
    fuzz::check(read.size() == expected.size(), "as many events as the format gives");
    for (std::size_t index = 0; index < read.size(); ++index) {
        fuzz::check(read[index].name == expected[index].name, "each event's name as the format gives it");
        fuzz::check(read[index].data == expected[index].data, "each event's data as the format gives it");
    }
    return 0;
}
