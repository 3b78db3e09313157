// Reading a provider's reply document and cutting the reply text along the request's tags.
#include "communication/ChatProviders.h"
#include "communication/ReplySplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// splitReply looks for the tags with this request's identifier only. With an opened and closed
// output section the output is the text between the tags, trimmed; without one it is the whole
// reply, trimmed. The addition is read separately and is "" when its tags are missing.
TEST(SplitReply, CutsAlongTheTagsOfThisRequest) {
    struct Case {
        const char* name;
        std::string reply;
        std::string output;
        std::string addition;
    };
    // Two rows look alike but differ: a section holding white space is trimmed to "", while one
    // with nothing between its tags counts as no section, so the whole reply stays. A closing tag
    // ahead of the opening one does not end it: "</output_Q1w2E3>a<output_Q1w2E3>tail\n" gives
    // "tail". In a new row, a \x escape takes in every hex digit after it, so the next character
    // must not be one.
    const std::vector<Case> cases = {
        {"both sections", "<output_Q1w2E3>Cześć</output_Q1w2E3><addition_Q1w2E3>A greeting.</addition_Q1w2E3>", "Cześć",
         "A greeting."},
        {"no tags", "  \nJust text\n\t", "Just text", ""},
        {"only an addition", "\nHello <addition_Q1w2E3> why </addition_Q1w2E3>\n",
         "Hello <addition_Q1w2E3> why </addition_Q1w2E3>", "why"},
        {"output never closed", "<output_Q1w2E3>half", "<output_Q1w2E3>half", ""},
        {"output of white space only", "<output_Q1w2E3> \n </output_Q1w2E3>rest", "", ""},
        {"empty output section", "<output_Q1w2E3></output_Q1w2E3>rest", "<output_Q1w2E3></output_Q1w2E3>rest", ""},
        {"another identifier", "<output_Zz9Zz9>x</output_Zz9Zz9>", "<output_Zz9Zz9>x</output_Zz9Zz9>", ""},
        {"other letter case", "<OUTPUT_Q1w2E3>x</OUTPUT_Q1w2E3>", "<OUTPUT_Q1w2E3>x</OUTPUT_Q1w2E3>", ""},
        {"closing tag first", "</output_Q1w2E3>a<output_Q1w2E3>tail\n", "tail", ""},
        {"line breaks around sections",
         "\n\n<output_Q1w2E3>\n\nline one\nline two\n</output_Q1w2E3>\n<addition_Q1w2E3>\n note\n</addition_Q1w2E3>\n",
         "line one\nline two", "note"},
        {"addition inside the output stays in it",
         "<output_Q1w2E3>a <addition_Q1w2E3>b</addition_Q1w2E3> c</output_Q1w2E3>",
         "a <addition_Q1w2E3>b</addition_Q1w2E3> c", "b"},
        {"unicode white space trimmed", "\u3000<output_Q1w2E3>\u00a0文字\u2003</output_Q1w2E3>", "文字", ""},
        {"bytes that are not UTF-8 stay", " \xff<output_Q1w2E3>\n\xfe x\u2003</output_Q1w2E3>", "\xfe x", ""},
        {"empty reply", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [output, addition] = splitReply(c.reply, "Q1w2E3");
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(addition, c.addition);
    }
}

// The rows hold one document shape per provider. A missing, null, empty or non-string text, an
// empty list and a body that is not JSON lead to the same end: the caller gets the body itself, so
// an error document stays readable.
TEST(ExtractReplyText, TakesTheFirstTextOrFallsBackToTheWholeBody) {
    struct Case {
        Provider provider;
        std::string body;
        std::string text; // "" means: the whole body
    };
    const std::vector<Case> cases = {
        {Provider::OpenAI, R"({"choices":[{"message":{"content":"first"}},{"message":{"content":"second"}}]})",
         "first"},
        {Provider::OpenAI, R"({"choices":[{"message":{"content":null}}]})", ""},
        {Provider::OpenAI, R"({"choices":[]})", ""},
        {Provider::OpenAI, R"({"choices":[{"message":{"content":""}}]})", ""},
        {Provider::OpenAI, R"({"error":{"message":"quota"}})", ""},
        {Provider::Anthropic, R"({"content":[{"type":"text","text":"Claude says"}]})", "Claude says"},
        {Provider::Anthropic, R"({"content":[{"type":"tool_use","id":"x"}]})", ""},
        {Provider::Anthropic, R"({"content":{"text":"not an array"}})", ""},
        {Provider::Gemini, R"({"candidates":[{"content":{"parts":[{"text":"Gemini says"},{"text":"more"}]}}]})",
         "Gemini says"},
        {Provider::Gemini, R"({"candidates":[{"content":{"parts":[]}}]})", ""},
        {Provider::Gemini, R"({"candidates":[{"finishReason":"SAFETY"}]})", ""},
        {Provider::Gemini, R"({"candidates":[{"content":{"parts":[{"text":42}]}}]})", ""},
        {Provider::OpenAI, "plain text, not JSON", ""},
        {Provider::OpenAI, "", ""},
        {Provider::OpenAI, R"(["an","array"])", ""},
        // An octal escape is read as a raw byte; the text handed on is UTF-8 all the same.
        {Provider::Anthropic, R"({"content":[{"type":"text","text":"Zo\200"}]})", "Zo\uFFFD"},
    };
    for (const auto& c : cases) {
        // These rows have no name, so the provider's id and the body identify a failing one.
        SCOPED_TRACE(std::string(providerTraits(c.provider).id) + " " + c.body);
        // For example, {"choices":[]} has the text "" in its row, so the body {"choices":[]} is
        // expected back unchanged.
        EXPECT_EQ(extractReplyText(c.provider, c.body), c.text.empty() ? c.body : c.text);
    }
}

} // namespace
