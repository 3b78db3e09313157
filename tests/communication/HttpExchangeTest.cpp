// The shared JSON POST and the settings that aim it.
#include "communication/HttpExchange.h"
#include "communication/JsonBody.h"
#include "communication/ServiceEndpoints.h"
#include "support/FakeProviderServer.h"
#include "support/JsonCompare.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace parlavox_test;

namespace {

JsonNodeHandle textBody(const std::string& text) {
    JsonBodyBuilder body;
    body.beginObject().stringMember("text", text).integerMember("n", 1).endObject();
    return body.finish();
}

std::string failureOf(const std::string& url, const HttpHeaders& headers) {
    try {
        postJsonRequest(url, headers, textBody("x").get(), 5);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no failure";
}

TEST(HttpExchange, SendsValidUtf8AndReturnsTheReplyByteForByte) {
    FakeProviderServer server;
    std::string binary;
    for (int i = 0; i < 256; ++i) {
        binary += static_cast<char>(i);
    }
    ScriptedReply reply = jsonReply(binary);
    reply.contentType = "application/octet-stream";
    server.queueReply(reply);

    std::string result = postJsonRequest(server.url() + "/v1/audio/speech", {{"X-First", "1"}, {"X-Second", "2"}},
                                         textBody("Zażółć 汉语 \xff\xfe end").get(), 5);

    EXPECT_EQ(result, binary);
    ASSERT_EQ(server.requestCount(), 1u);
    RecordedRequest sent = server.requests().front();
    EXPECT_EQ(sent.path, "/v1/audio/speech");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("X-First"), "1");
    EXPECT_EQ(sent.header("X-Second"), "2");
    EXPECT_EQ(sent.body, "{\"text\":\"Zażółć 汉语 \uFFFD\uFFFD end\",\"n\":1}");
}

TEST(HttpExchange, EmbeddedNulAndInvalidBytesBecomeReplacementCharacters) {
    EXPECT_EQ(makeValidUtf8(std::string("a\0b\xc3", 4)), "a\uFFFDb\uFFFD");
    EXPECT_EQ(makeValidUtf8("Zoë"), "Zoë");
}

TEST(HttpExchange, CredentialsNeverReachTheMessage) {
    FakeProviderServer server;
    server.queueReply(jsonReply(R"({"error":"Incorrect API key provided: sk-secret-123."})", 401));
    EXPECT_EQ(failureOf(server.url() + "/v1/chat/completions", {{"Authorization", "Bearer sk-secret-123"}}),
              R"(HTTP Error 401: {"error":"Incorrect API key provided: [hidden]."})");

    // A value that would split the header line is refused before anything is sent.
    EXPECT_EQ(failureOf(server.url() + "/v1/messages", {{"x-api-key", "abc\r\nX-Injected: 1"}}),
              "Invalid request header.");
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(HttpExchange, CancellingEndsAnExchangeThatWaitsForItsReply) {
    FakeProviderServer server;
    server.queueReply(delayedReply(std::chrono::seconds(20), R"({"late":true})"));
    g_autoptr(GCancellable) cancellable = g_cancellable_new();
    std::thread cancelling([&] {
        server.waitForRequests(1);
        g_cancellable_cancel(cancellable);
    });
    std::string message = "no failure";
    try {
        postJsonRequest(server.url() + "/v1/chat/completions", {}, textBody("x").get(), 60, cancellable);
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    cancelling.join();
    EXPECT_EQ(message, "Operation was cancelled");
}

TEST(ServiceSettings, BaseAddressesFallBackToThePublicHosts) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", kDefaultOpenAIBaseUrl},
        {"   ", kDefaultOpenAIBaseUrl},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {" https://proxy.example/api// ", "https://proxy.example/api"},
        {"HTTPS://Example.org", "HTTPS://Example.org"},
        // Plain http only where the key stays on this machine or the local network.
        {"http://localhost:11434/v1", "http://localhost:11434/v1"},
        {"HTTP://[::1]:8080", "HTTP://[::1]:8080"},
        {"http://10.1.2.3", "http://10.1.2.3"},
        {"http://172.16.0.1", "http://172.16.0.1"},
        {"http://172.31.255.254:8000", "http://172.31.255.254:8000"},
        {"http://192.168.1.20:8080", "http://192.168.1.20:8080"},
        {"http://[fd12::1]", "http://[fd12::1]"},
        {"http://gpu-box.local:8000", "http://gpu-box.local:8000"},
        {"http://api.openai.com", kDefaultOpenAIBaseUrl},
        {"http://api.openai.co", kDefaultOpenAIBaseUrl},
        {"http://172.32.0.1", kDefaultOpenAIBaseUrl},
        {"http://192.169.1.1", kDefaultOpenAIBaseUrl},
        {"http://8.8.8.8", kDefaultOpenAIBaseUrl},
        {"http://[2001:db8::1]", kDefaultOpenAIBaseUrl},
        {"http://local", kDefaultOpenAIBaseUrl},
        {"http://localhost.example.com", kDefaultOpenAIBaseUrl},
        {"ftp://example.org", kDefaultOpenAIBaseUrl},
        {"example.org", kDefaultOpenAIBaseUrl},
        {"https://", kDefaultOpenAIBaseUrl},
        {"https://user:secret@example.org", kDefaultOpenAIBaseUrl},
        {"https://example.org/?key=1", kDefaultOpenAIBaseUrl},
        {"https://example.org/#top", kDefaultOpenAIBaseUrl},
        {"https://exa mple.org", kDefaultOpenAIBaseUrl},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(usableBaseUrl(value, kDefaultOpenAIBaseUrl), expected) << '"' << value << '"';
    }

    AppConfig config;
    EXPECT_EQ(getOpenAIBaseUrl(config), "https://api.openai.com");
    EXPECT_EQ(getAnthropicBaseUrl(config), "https://api.anthropic.com");
    EXPECT_EQ(getGeminiBaseUrl(config), "https://generativelanguage.googleapis.com");
    config.setValue(settings_keys::geminiBaseUrl, "http://127.0.0.1:9/");
    EXPECT_EQ(getGeminiBaseUrl(config), "http://127.0.0.1:9");
    EXPECT_EQ(getHttpTimeoutSeconds(config), 600u);
}

TEST(ServiceSettings, TimeoutAndModelIdRules) {
    const std::vector<std::pair<std::string, unsigned>> timeouts = {
        {"", 600},   {"abc", 600}, {"0", 600},
        {"-5", 600}, {"1.5", 600}, {"99999999999", 600},
        {"1", 1},    {" 30 ", 30}, {"4294967295", 4294967295u},
    };
    for (const auto& [value, expected] : timeouts) {
        EXPECT_EQ(parseHttpTimeoutSeconds(value), expected) << '"' << value << '"';
    }

    for (const char* id : {"gemini-2.0-flash", "imagen-3.0-generate-002", "a_b.C-9"}) {
        EXPECT_TRUE(isUrlSafeModelId(id)) << id;
    }
    for (const char* id : {"", "gemini pro", "models/x", "x?key=1", "x#y", "x%2F", "gémini", "a:b"}) {
        EXPECT_FALSE(isUrlSafeModelId(id)) << id;
    }
}

} // namespace
