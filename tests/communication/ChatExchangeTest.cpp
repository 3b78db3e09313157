// Text requests end to end: AppCommunication -> prompt -> provider request over real HTTP to a loopback
// server -> reply extraction and splitting -> one callback.
#include "communication/AppCommunication.h"
#include "communication/ChatPrompt.h"
#include "config/AppConfig.h"
#include "support/CommunicationProbe.h"
#include "support/FakeProviderServer.h"
#include "support/JsonCompare.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

// Runs whole text requests against a loopback server and checks both ends: what was sent and the
// one callback record that comes back. The fixture points the providers at that server and
// registers models, keys and a translator role. A test then scripts a reply, runs a request
// through runCommunication and unwraps its outcome with only(). Successful replies, configuration
// errors, HTTP statuses, broken transport and an unknown role are covered in turn. Configuration
// and the server's request log persist within a test, so loops must restore settings and count
// requests relative to a starting point.
const char* const openAIKey = "test-openai-key";
const char* const anthropicKey = "test-anthropic-key";
const char* const geminiKey = "test-gemini-key";

class ChatExchange : public testing::Test {
protected:
    void SetUp() override {
        // A trailing slash on the base addresses must not change the paths.
        pointProvidersAt(config, server.url() + "/");
        config.addModel("GPT", "gpt-4.1", "openai", "text");
        config.addModel("Claude", "claude-sonnet-4", "claude_ai", "text");
        config.addModel("Gemini", "gemini-2.0-flash", "google_gemini", "text");
        // The space in this id makes it unfit for a URL path; the configuration test relies on
        // that.
        config.addModel("Loose", "gemini pro", "google_gemini", "text");
        setKeys();
        // The expected bodies carry this value as 0.7 for two providers but as 1.4, twice as much,
        // for Gemini.
        config.setRoleValue("translator", "ai_model_temperature", "0.7");
        config.saveRoleText("translator", "role_description", "Translate carefully.");
        config.saveRoleText("translator", "requirements", "Keep names.");
    }

    // Kept apart from SetUp because the configuration test spoils one key per case and has to put
    // them all back before the next.
    void setKeys() {
        config.setValue("openai_api_key", openAIKey);
        config.setValue("claude_ai_api_key", anthropicKey);
        config.setValue("gemini_api_key", geminiKey);
    }

    // Built the same way each time, so a test can send one copy and compose the expected prompt
    // from another.
    static CommunicationRequestData translation(const std::string& model) {
        CommunicationRequestData request = translationRequest(model);
        request.userMessage = "Keep it short";
        request.chatHistory = "USER: hello";
        return request;
    }

    // The single record of a request that must have finished.
    static CommunicationCallbackData only(const CommunicationOutcome& outcome) {
        EXPECT_TRUE(outcome.workerGone);
        EXPECT_EQ(outcome.results.size(), 1u);
        // EXPECT_EQ does not return on failure, and front() on an empty vector is undefined. The
        // default record lets the caller's own checks fail instead.
        return outcome.results.empty() ? CommunicationCallbackData{} : outcome.results.front();
    }

    AppConfig config;
    FakeProviderServer server;
};

// Takes the six characters after the eight of "<output_", so "<output_a1b2c3>" gives "a1b2c3".
// Without the marker the result is empty. It is used on the raw JSON body, which must therefore
// contain the marker unescaped.
std::string tagIdIn(const std::string& text) {
    auto at = text.find("<output_");
    return at == std::string::npos ? std::string() : text.substr(at + 8, 6);
}

struct ProviderCase {
    const char* model;
    const char* path;
    std::vector<std::pair<std::string, std::string>> headers; // present, in this order
    std::vector<std::string> absentHeaders;
    const char* body; // "$SYSTEM" and "$USER" stand for the composed prompt
    // Wraps the model's text in the provider's own reply JSON. jsonQuoted adds the quotes and
    // escapes, so the literals around it must not contain them.
    std::function<std::string(const std::string&)> replyWith;
};

TEST_F(ChatExchange, EachProviderGetsItsRequestAndTheReplyIsSplit) {
    const std::vector<ProviderCase> cases = {
        {"gpt-4.1",
         "/v1/chat/completions",
         {{"Authorization", std::string("Bearer ") + openAIKey}},
         {"x-api-key", "x-goog-api-key"},
         R"({"model":"gpt-4.1","temperature":0.7,
             "messages":[{"role":"system","content":"$SYSTEM"},{"role":"user","content":"$USER"}]})",
         [](const std::string& text) {
             return R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":)" + jsonQuoted(text) +
                    "}}]}";
         }},
        {"claude-sonnet-4",
         "/v1/messages",
         {{"x-api-key", anthropicKey}, {"anthropic-version", "2023-06-01"}},
         {"Authorization", "x-goog-api-key"},
         R"({"model":"claude-sonnet-4","max_tokens":32000,"temperature":0.7,"system":"$SYSTEM",
             "messages":[{"role":"user","content":"$USER"}]})",
         [](const std::string& text) { return R"({"content":[{"type":"text","text":)" + jsonQuoted(text) + "}]}"; }},
        {"gemini-2.0-flash",
         "/v1beta/models/gemini-2.0-flash:generateContent",
         {{"x-goog-api-key", geminiKey}},
         {"Authorization", "x-api-key"},
         R"({"system_instruction":{"parts":[{"text":"$SYSTEM"}]},"contents":[{"parts":[{"text":"$USER"}]}],
             "generationConfig":{"temperature":1.4}})",
         [](const std::string& text) {
             return R"({"candidates":[{"content":{"role":"model","parts":[{"text":)" + jsonQuoted(text) + "}]}}]}";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        // The tag id is known only once the request arrives, so the reply is built from the id
        // found in its body. The line breaks around and inside the tags must be gone from the
        // callback's text and addition. Capturing the loop's case by reference works because the
        // exchange ends within the iteration.
        server.setHandler(c.path, [&](const RecordedRequest& request) {
            std::string id = tagIdIn(request.body);
            return jsonReply(c.replyWith("\n<output_" + id + ">Dzień dobry, Zoë</output_" + id + ">\n<addition_" + id +
                                         ">Polish greeting.\n</addition_" + id + ">\n"));
        });
        // The server keeps the requests of earlier cases, so the count is checked as a difference.
        const std::size_t before = server.requestCount();

        CommunicationCallbackData result = only(runCommunication(translation(c.model)));

        EXPECT_EQ(result.aiRole, AiRole::Translator);
        EXPECT_EQ(result.text, "Dzień dobry, Zoë");
        EXPECT_EQ(result.addition, "Polish greeting.");
        EXPECT_EQ(result.filePath, "");
        // Must stop the test on failure, since back() below needs a recorded request.
        ASSERT_EQ(server.requestCount(), before + 1);
        const RecordedRequest sent = server.requests().back();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.path, c.path);
        EXPECT_EQ(sent.query, "");
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
        std::size_t lastPosition = 0;
        for (const auto& [name, value] : c.headers) {
            EXPECT_EQ(sent.header(name), value) << name;
            // Finds the header's index, ignoring case as HTTP does. A missing header yields the
            // list's size, which passes the order check, but the value check above already reports
            // it. Order matters only for the case that lists two headers.
            auto position = std::find_if(sent.headers.begin(), sent.headers.end(),
                                         [&](const auto& header) {
                                             return g_ascii_strcasecmp(header.first.c_str(), name.c_str()) == 0;
                                         }) -
                            sent.headers.begin();
            EXPECT_GE(static_cast<std::size_t>(position), lastPosition) << name << " out of order";
            lastPosition = position;
        }
        for (const auto& name : c.absentHeaders) {
            EXPECT_FALSE(sent.hasHeader(name)) << name;
        }
        // No key in the address, whatever the provider.
        for (const char* key : {openAIKey, anthropicKey, geminiKey}) {
            EXPECT_EQ(sent.path.find(key), std::string::npos);
            EXPECT_EQ(sent.query.find(key), std::string::npos);
        }
        // Composing with the id taken from the sent body makes the expected prompt carry the same
        // tags as the real one; with another id the two could not match.
        ChatPrompt expected =
            composeChatPrompt(translation(c.model), {"Translate carefully.", "Keep names."}, "0.7", tagIdIn(sent.body));
        EXPECT_EQ(jsonDifference(c.body, sent.body,
                                 {{"$SYSTEM", expected.systemInstruction}, {"$USER", expected.userContent}}),
                  "");
        // JSON writes line breaks inside strings as escapes, so a raw one could only come from
        // formatting between the tokens.
        EXPECT_EQ(sent.body.find('\n'), std::string::npos) << "body is not compact";
    }
}

TEST_F(ChatExchange, ConfigurationProblemsFailBeforeAnyTraffic) {
    struct Case {
        const char* name;
        std::function<void(AppConfig&)> arrange;
        const char* model;
    };
    // A local server needs no key; any other does.
    const auto elsewhere = [](AppConfig& c) { pointProvidersAt(c, "https://parlavox-test.invalid"); };
    // The cases that clear a key also move the providers to another host, because the loopback
    // address would excuse the missing key. The others stay on the loopback server, where an
    // unwanted request would be counted.
    const std::vector<Case> cases = {
        {"missing key", [&](AppConfig& c) { c.setValue("openai_api_key", ""), elsewhere(c); }, "gpt-4.1"},
        {"blank key", [&](AppConfig& c) { c.setValue("claude_ai_api_key", "  "), elsewhere(c); }, "claude-sonnet-4"},
        {"key with a line break", [](AppConfig& c) { c.setValue("gemini_api_key", "abc\r\nX-Evil: 1"); },
         "gemini-2.0-flash"},
        {"model without provider", [](AppConfig&) {}, "mystery-model"},
        {"model id unfit for a URL", [](AppConfig&) {}, "gemini pro"},
    };
    // Keeps the outcome independent of keys set on the machine running the tests.
    g_unsetenv("OPENAI_API_KEY");
    g_unsetenv("ANTHROPIC_API_KEY");
    g_unsetenv("GEMINI_API_KEY");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case alters the shared configuration, so addresses and keys are restored before the
        // next one is arranged.
        pointProvidersAt(config, server.url() + "/");
        setKeys();
        c.arrange(config);
        CommunicationCallbackData result = only(runCommunication(translation(c.model)));
        EXPECT_EQ(result.text, "Configuration error or API key missing.");
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(result.filePath, "");
    }
    // Covers the cases still aimed at this server; for those sent to the other host, the exact
    // message above is the evidence.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ChatExchange, StatusDecidesBetweenReplyAndHttpError) {
    struct Case {
        unsigned status;
        std::string body;
        std::string text; // expected callback text
        bool failed;
    };
    const std::string plain = R"({"choices":[{"message":{"content":"Plain answer"}}]})";
    // 299 and 300 sit on either side of the success limit. A successful body that is not JSON is
    // passed on as it is, and an error body follows the status unchanged, so an empty one leaves
    // the message ending in a space.
    const std::vector<Case> cases = {
        {201, plain, "Plain answer", false},
        {299, plain, "Plain answer", false},
        {200, "not json at all", "not json at all", false},
        {400, "", "HTTP Error 400: ", true},
        {300, R"({"error":"moved"})", R"(HTTP Error 300: {"error":"moved"})", true},
        {500, "Zażółć\nfail", "HTTP Error 500: Zażółć\nfail", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.queueReply(jsonReply(c.body, c.status));
        CommunicationCallbackData result = only(runCommunication(translation("gpt-4.1")));
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.failed, c.failed);
        EXPECT_EQ(result.addition, "");
    }
    // An informational status is never a final reply, so it cannot count as success either.
    server.queueReply(jsonReply(plain, 199));
    // Only the failure flag is checked here, leaving the wording of the message open.
    EXPECT_TRUE(only(runCommunication(translation("gpt-4.1"))).failed);
}

TEST_F(ChatExchange, TransportFailuresReportTheirOwnMessage) {
    // Refused: a port where a server listened a moment ago.
    std::string deadUrl;
    {
        // The inner block ends this server's life before its address is used, which is what makes
        // the connection be refused.
        FakeProviderServer gone;
        deadUrl = gone.url();
    }
    pointProvidersAt(config, deadUrl);
    CommunicationCallbackData refused = only(runCommunication(translation("gpt-4.1")));
    EXPECT_EQ(refused.text, "Could not connect to 127.0.0.1: Connection refused");
    EXPECT_TRUE(refused.failed);

    // A reply cut short reports status 200 in its head; the transport error must win.
    pointProvidersAt(config, server.url());
    for (bool announceClose : {false, true}) {
        SCOPED_TRACE(announceClose);
        // The body is a complete, valid answer, so ignoring the transport error would show up as
        // "cut short". Both ways of closing must give the same message.
        server.queueReply(closedMidReply(R"({"choices":[{"message":{"content":"cut short"}}]})", announceClose));
        CommunicationCallbackData cut = only(runCommunication(translation("gpt-4.1")));
        EXPECT_EQ(cut.text, "Connection terminated unexpectedly");
        EXPECT_TRUE(cut.failed);
    }

    // A one-second limit against a four-second delay leaves a wide margin on slow machines. It is
    // set last so that the exchanges above do not run under it.
    config.setValue("http_timeout_seconds", "1");
    server.queueReply(delayedReply(std::chrono::seconds(4)));
    CommunicationCallbackData late = only(runCommunication(translation("claude-sonnet-4")));
    EXPECT_EQ(late.text, "Socket I/O timed out");
    EXPECT_TRUE(late.failed);
}

TEST_F(ChatExchange, UnknownRoleIsATextRequest) {
    // The tags must come back as part of the text, with nothing moved to the addition.
    server.queueReply(jsonReply(R"({"choices":[{"message":{"content":"<output_x>ignored tags</output_x>"}}]})"));
    CommunicationRequestData request = translation("gpt-4.1");
    // A role id no role has becomes the custom role where it is read.
    request.aiRole = roleTraits("no_such_role").role;
    CommunicationCallbackData result = only(runCommunication(request));
    EXPECT_EQ(result.aiRole, AiRole::CustomRole);
    EXPECT_EQ(result.text, "<output_x>ignored tags</output_x>");
    EXPECT_EQ(result.addition, "");
    ASSERT_EQ(server.requestCount(), 1u);
    // The unknown role does not affect routing: the model still leads to the chat path.
    EXPECT_EQ(server.requests().front().path, "/v1/chat/completions");
}

} // namespace
