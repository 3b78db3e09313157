// Server-sent event framing and what each service's events mean.
#include "communication/ChatStreamEvents.h"
#include "communication/ServerSentEventParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks chat streaming in two steps: raw lines are framed into events by the parser, and single
// events of each service are decoded into text, end marks and errors. parseLines feeds the framing
// test, while the decoding table writes its ServerSentEvent values by hand, so a framing fault
// cannot disturb the decoding cases. The steps share no state, and each table row is decoded by
// itself from its provider and one event.
std::vector<ServerSentEvent> parseLines(const std::vector<std::string>& lines) {
    ServerSentEventParser parser;
    std::vector<ServerSentEvent> events;
    for (const std::string& line : lines) {
        // The parser hands out an event only on the line that completes it, the blank one, so an
        // event still open when the lines run out never gets into the list.
        if (auto event = parser.feedLine(line)) {
            events.push_back(*event);
        }
    }
    return events;
}

TEST(ServerSentEventParser, FramesEventsByTheEventStreamRules) {
    const std::vector<ServerSentEvent> events = parseLines({
        ": a comment", "event: content_block_delta", "data: {\"a\":", "data:1}", "id: 7", "retry: 100", "",
        "",            // a second blank line is no event
        "event: ping", // a name without data is no event,
        "",            // and does not carry over to the next one
        "data:  two blanks keep one\r", "\r",
        "data", // a field without a colon has an empty value
        "",
        "data: unfinished", // an event the stream never ends is dropped
    });
    // An assertion rather than an expectation, because the lines below index up to events[2] and
    // would read past a shorter vector.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "content_block_delta");
    // Several data lines of one event are joined by a newline. One blank after the colon is
    // dropped if there is one, so "data: {" and "data:1}" both lose nothing of their value.
    EXPECT_EQ(events[0].data, "{\"a\":\n1}");
    // The empty name proves that "ping" was dropped together with its dataless event.
    EXPECT_EQ(events[1].name, "");
    // Of the two blanks after the colon one goes, and so does the trailing carriage return. The
    // line holding only "\r" counts as blank and ends the event.
    EXPECT_EQ(events[1].data, " two blanks keep one");
    // Empty data is still data: the bare "data" line yields an event, while "event: ping" with no
    // data field yields none.
    EXPECT_EQ(events[2].data, "");
}

// One event and everything its decoding must say. The rows fill the members by position, so a new
// member belongs at the end with a default, as earlyEnd has.
struct EventCase {
    Provider provider;
    ServerSentEvent event;
    std::string text;
    // The answer is complete, though more events may follow: OpenAI's finish_reason "stop" sets
    // this without `last`, and "[DONE]" sets both.
    bool finished;
    // Nothing more is to be read. In the Gemini rows the finish reason sets it together with
    // `finished`, as no separate closing event follows there.
    bool last;
    // Built as kind, colon and message, for example "server_error: Busy". For Gemini the kind is
    // the status word, not the numeric code: "UNAVAILABLE: Overloaded."
    std::string error;    // "" for none
    // Expected only when the ending event carries no text itself: "content_filter" with an empty
    // delta gives a sentence, "length" beside the text "cut" gives none.
    std::string noAnswer; // "" for none
    // Names the reason with the service's own term for it, with or without text. The ordinary
    // endings "stop", "end_turn" and "STOP" leave it empty.
    std::string earlyEnd = {};
};

TEST(ChatStreamEvents, EachServiceSaysTextEndAndTrouble) {
    // In the Gemini row with three parts, "Mind" is marked as a thought and skipped, and "A" and
    // "B" join to "AB". Data that is not JSON decodes to an event that says nothing instead of an
    // error.
    const std::vector<EventCase> cases = {
        {Provider::OpenAI,
         {"", R"({"choices":[{"delta":{"content":"Zoë"},"finish_reason":null}]})"},
         "Zoë",
         false,
         false,
         "",
         ""},
        {Provider::OpenAI, {"", R"({"choices":[{"delta":{"refusal":"I can't"}}]})"}, "I can't", false, false, "", ""},
        {Provider::OpenAI, {"", R"({"choices":[{"delta":{},"finish_reason":"stop"}]})"}, "", true, false, "", ""},
        {Provider::OpenAI, {"", "[DONE]"}, "", true, true, "", ""},
        {Provider::OpenAI,
         {"", R"({"error":{"message":"Busy","type":"server_error"}})"},
         "",
         false,
         false,
         "server_error: Busy",
         ""},
        {Provider::Anthropic,
         {"content_block_delta", R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"Hi"}})"},
         "Hi",
         false,
         false,
         "",
         ""},
        {Provider::Anthropic,
         {"content_block_delta",
          R"({"type":"content_block_delta","delta":{"type":"input_json_delta","partial_json":"{"}})"},
         "",
         false,
         false,
         "",
         ""},
        {Provider::Anthropic, {"ping", R"({"type":"ping"})"}, "", false, false, "", ""},
        {Provider::Anthropic,
         {"message_delta", R"({"type":"message_delta","delta":{"stop_reason":"end_turn"}})"},
         "",
         true,
         false,
         "",
         ""},
        {Provider::Anthropic,
         {"message_delta", R"({"type":"message_delta","delta":{"stop_reason":"refusal"}})"},
         "",
         true,
         false,
         "",
         "The model refused to answer (refusal).",
         "stop reason refusal"},
        {Provider::Anthropic, {"message_stop", R"({"type":"message_stop"})"}, "", true, true, "", ""},
        {Provider::Anthropic,
         {"error", R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"},
         "",
         false,
         false,
         "overloaded_error: Overloaded",
         ""},
        {Provider::Gemini,
         {"", R"({"candidates":[{"content":{"parts":[{"text":"Mind","thought":true},{"text":"A"},{"text":"B"}]}}]})"},
         "AB",
         false,
         false,
         "",
         ""},
        {Provider::Gemini,
         {"", R"({"candidates":[{"content":{"parts":[{"text":"end"}]},"finishReason":"STOP"}]})"},
         "end",
         true,
         true,
         "",
         ""},
        {Provider::Gemini,
         {"", R"({"promptFeedback":{"blockReason":"SAFETY"}})"},
         "",
         true,
         true,
         "",
         "The service blocked the request (SAFETY).",
         "block reason SAFETY"},
        {Provider::Gemini,
         {"", R"({"candidates":[{"finishReason":"RECITATION"}]})"},
         "",
         true,
         true,
         "",
         "The service ended the answer before any text (RECITATION).",
         "finish reason RECITATION"},
        {Provider::Gemini,
         {"", R"({"error":{"code":503,"message":"Overloaded.","status":"UNAVAILABLE"}})"},
         "",
         false,
         false,
         "UNAVAILABLE: Overloaded.",
         ""},
        {Provider::Gemini, {"", "not json"}, "", false, false, "", ""},
        // Thinking is not text, and a reason to end early is named whether or not text came before.
        {Provider::Anthropic,
         {"content_block_delta",
          R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"Hm."}})"},
         "",
         false,
         false,
         "",
         ""},
        {Provider::Anthropic,
         {"content_block_delta",
          R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"EqQB"}})"},
         "",
         false,
         false,
         "",
         ""},
        {Provider::Anthropic,
         {"message_delta", R"({"type":"message_delta","delta":{"stop_reason":"max_tokens"}})"},
         "",
         true,
         false,
         "",
         "The service ended the answer before any text (max_tokens).",
         "stop reason max_tokens"},
        {Provider::OpenAI,
         {"", R"({"choices":[{"delta":{},"finish_reason":"content_filter"}]})"},
         "",
         true,
         false,
         "",
         "The service ended the answer before any text (content_filter).",
         "finish reason content_filter"},
        {Provider::OpenAI,
         {"", R"({"choices":[{"delta":{"content":"cut"},"finish_reason":"length"}]})"},
         "cut",
         true,
         false,
         "",
         "",
         "finish reason length"},
        {Provider::Gemini,
         {"", R"({"candidates":[{"content":{"parts":[{"text":"end"}]},"finishReason":"MAX_TOKENS"}]})"},
         "end",
         true,
         true,
         "",
         "",
         "finish reason MAX_TOKENS"},
        // The JSON reader takes an octal escape for a raw byte: what reaches the panes is still UTF-8.
        {Provider::OpenAI,
         {"", R"({"choices":[{"delta":{"content":"Zo\200eb"}}]})"},
         "Zo\uFFFDeb",
         false,
         false,
         "",
         ""},
        {Provider::Gemini,
         {"", R"({"candidates":[{"content":{"parts":[{"text":"a\377"}]}}]})"},
         "a\uFFFD",
         false,
         false,
         "",
         ""},
    };
    for (const EventCase& c : cases) {
        // Rows have no names, so a failure is identified by the service and the raw event data.
        SCOPED_TRACE(std::string(providerTraits(c.provider).id) + " " + c.event.data);
        ChatStreamEvent meaning = decodeChatStreamEvent(c.provider, c.event);
        EXPECT_EQ(meaning.text, c.text);
        EXPECT_EQ(meaning.finished, c.finished);
        EXPECT_EQ(meaning.last, c.last);
        // An absent optional is turned into "" to match the table's way of writing none.
        EXPECT_EQ(meaning.error.value_or(""), c.error);
        EXPECT_EQ(meaning.noAnswerReason.value_or(""), c.noAnswer);
        EXPECT_EQ(meaning.earlyEnd.value_or(""), c.earlyEnd);
    }
}

} // namespace
