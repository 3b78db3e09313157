/*
 * Builds the text that three chat services would send, as event streams, error events or whole
 * documents, and cuts streams into timed writes. streamOf picks the builder for a provider;
 * streamedTextReply runs the whole path from textPieces through streamOf and cutInto to a scripted
 * reply. In each choice by provider, a name other than "openai" and "claude_ai" falls through to
 * the Gemini form. Reply text passes through jsonQuoted before it is spliced into JSON, and
 * jsonQuoted supplies the surrounding quotes, so the literals around it leave them out.
 */
#include "support/StreamingReplies.h"

#include "support/JsonCompare.h"

#include <glib.h>

#include <algorithm>

namespace parlavox_test {

namespace {

// The first chunk carries the role with empty content, and a comment line follows it; a reader has
// to pass over both without adding text. Both are sent even when there are no pieces.
std::string openAIStream(const std::vector<std::string>& pieces, bool finished) {
    // The prefix stops inside an open JSON object, so whatever is appended must add the choices
    // member and the closing brace.
    const std::string prefix = R"(data: {"id":"chatcmpl-1","object":"chat.completion.chunk","model":"gpt-4.1",)";
    std::string stream = prefix + R"("choices":[{"index":0,"delta":{"role":"assistant","content":""},)"
                                  R"("finish_reason":null}]})"
                                  "\n\n: keep-alive\n\n";
    for (const std::string& piece : pieces) {
        stream += prefix + R"("choices":[{"index":0,"delta":{"content":)" + jsonQuoted(piece) +
                  R"(},"finish_reason":null}]})" + "\n\n";
    }
    if (!finished) {
        return stream;
    }
    return stream + prefix + R"("choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})" + "\n\ndata: [DONE]\n\n";
}

// The empty line at the end is what completes an event; without it a reader would merge this event
// with the next one.
std::string anthropicEvent(const std::string& name, const std::string& data) {
    return "event: " + name + "\ndata: " + data + "\n\n";
}

// The order matters to a reader: the message opens, then its block at index 0, then the deltas for
// that index, and the closing events run in reverse. An unfinished stream leaves both the block
// and the message open.
std::string anthropicStream(const std::vector<std::string>& pieces, bool finished) {
    std::string stream = anthropicEvent("message_start", R"({"type":"message_start","message":{"id":"msg_1",)"
                                                         R"("type":"message","role":"assistant","content":[],)"
                                                         R"("model":"claude-sonnet-4","stop_reason":null}})");
    stream += anthropicEvent("content_block_start",
                             R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})");
    stream += anthropicEvent("ping", R"({"type": "ping"})");
    for (const std::string& piece : pieces) {
        stream += anthropicEvent("content_block_delta", R"({"type":"content_block_delta","index":0,)"
                                                        R"("delta":{"type":"text_delta","text":)" +
                                                            jsonQuoted(piece) + "}}");
    }
    if (!finished) {
        return stream;
    }
    stream += anthropicEvent("content_block_stop", R"({"type":"content_block_stop","index":0})");
    stream += anthropicEvent("message_delta", R"({"type":"message_delta","delta":{"stop_reason":"end_turn",)"
                                              R"("stop_sequence":null},"usage":{"output_tokens":15}})");
    return stream + anthropicEvent("message_stop", R"({"type":"message_stop"})");
}

// There is no separate closing event here: the finish reason rides on the last text event. With
// the pieces "a" and "b", i = 1 meets 1 + 1 == 2 and gets STOP. No pieces therefore give an empty
// stream, even when finished is true.
std::string geminiStream(const std::vector<std::string>& pieces, bool finished) {
    std::string stream;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool last = finished && i + 1 == pieces.size();
        stream += R"(data: {"candidates":[{"content":{"parts":[{"text":)" + jsonQuoted(pieces[i]) +
                  R"(}],"role":"model"},)" + (last ? R"("finishReason":"STOP",)" : "") +
                  R"("index":0}],"modelVersion":"gemini-2.0-flash"})" + "\r\n\r\n";
    }
    return stream;
}

} // namespace

std::string streamOf(const std::string& provider, const std::vector<std::string>& pieces, bool finished) {
    if (provider == "openai") {
        return openAIStream(pieces, finished);
    }
    return provider == "claude_ai" ? anthropicStream(pieces, finished) : geminiStream(pieces, finished);
}

std::string errorEventOf(const std::string& provider) {
    if (provider == "openai") {
        return R"(data: {"error":{"message":"The server is overloaded.","type":"server_error"}})"
               "\n\n";
    }
    if (provider == "claude_ai") {
        return anthropicEvent("error",
                              R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})");
    }
    // Ends in CRLF pairs like the events of geminiStream, so it can be appended to such a stream.
    return R"(data: {"error":{"code":503,"message":"The model is overloaded.","status":"UNAVAILABLE"}})"
           "\r\n\r\n";
}

std::string documentOf(const std::string& provider, const std::string& text) {
    if (provider == "openai") {
        return R"({"choices":[{"index":0,"message":{"role":"assistant","content":)" + jsonQuoted(text) + "}}]}";
    }
    if (provider == "claude_ai") {
        return R"({"content":[{"type":"text","text":)" + jsonQuoted(text) + R"(}],"stop_reason":"end_turn"})";
    }
    return R"({"candidates":[{"content":{"role":"model","parts":[{"text":)" + jsonQuoted(text) +
           R"(}]},"finishReason":"STOP"}]})";
}

// One more write than there are offsets: "abcdef" with offsets 2 and 4 gives "ab" at once, then
// "cd" and "ef", each after the pause. Offsets must ascend and stay within the bytes, because a
// smaller one wraps the unsigned length round and repeats bytes, and one past the end makes substr
// throw.
std::vector<StreamWrite> cutInto(const std::string& bytes, const std::vector<std::size_t>& offsets,
                                 std::chrono::milliseconds pause) {
    std::vector<StreamWrite> writes;
    std::size_t start = 0;
    for (std::size_t offset : offsets) {
        writes.push_back({bytes.substr(start, offset - start), writes.empty() ? std::chrono::milliseconds(0) : pause});
        start = offset;
    }
    // The rest after the last offset. Without offsets this is the whole text in a single write
    // with no pause.
    writes.push_back({bytes.substr(start), writes.empty() ? std::chrono::milliseconds(0) : pause});
    return writes;
}

// Counts Unicode characters, not bytes, so a multi-byte character is not split: "Grüße" in pieces
// of 4 gives "Grüß" (6 bytes) and "e". The text must be valid UTF-8, and size must be at least 1,
// or the loop would not advance.
std::vector<std::string> textPieces(const std::string& text, long size) {
    std::vector<std::string> pieces;
    for (const char* at = text.c_str(); *at != '\0';) {
        // GLib does not stop at the end of the string when it steps forward, so the step is capped
        // at the characters left.
        const char* end = g_utf8_offset_to_pointer(at, std::min(size, g_utf8_strlen(at, -1)));
        pieces.emplace_back(at, end);
        at = end;
    }
    return pieces;
}

ScriptedReply streamedTextReply(const std::string& provider, const std::string& text, std::chrono::milliseconds pause) {
    const std::string bytes = streamOf(provider, textPieces(text, 4));
    // An event ends after an empty line ("\n" or "\r\n").
    std::vector<std::size_t> eventEnds;
    // Walks line by line. In "data: a\n\n" the first line ends at 7, the next starts and ends at
    // 8, so it is empty and the event ends at 9. A comment line followed by an empty line becomes
    // a write of its own in the same way.
    for (std::size_t lineStart = 0, end; (end = bytes.find('\n', lineStart)) != std::string::npos;
         lineStart = end + 1) {
        const bool empty = end == lineStart || (end == lineStart + 1 && bytes[lineStart] == '\r');
        // The end of the last event is the end of the bytes; cutting there would add an empty
        // write.
        if (empty && end + 1 < bytes.size()) {
            eventEnds.push_back(end + 1);
        }
    }
    return streamedReply(cutInto(bytes, eventEnds, pause));
}

// Only the Gemini path names the model and tells streaming from whole replies; for the other two,
// model and streamed have no effect.
std::string chatPathOf(const std::string& provider, const std::string& model, bool streamed) {
    if (provider == "openai") {
        return "/v1/chat/completions";
    }
    if (provider == "claude_ai") {
        return "/v1/messages";
    }
    return "/v1beta/models/" + model + (streamed ? ":streamGenerateContent" : ":generateContent");
}

} // namespace parlavox_test
