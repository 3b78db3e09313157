// Members that today's models refuse: the request heals itself with one more round trip, remembers the
// refusal for the model, and leaves every other failure as it was.
#include "communication/RefusedMembers.h"
#include "communication/ChatProviders.h"
#include "communication/ImageRequest.h"
#include "communication/SpeechRequest.h"
#include "config/AppConfig.h"
#include "support/FakeProviderServer.h"
#include "support/TodaysServices.h"

#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

// These serve both as the paths the handlers are set for and as the keys by which successFor picks
// an answer.
const std::string chatPath = "/v1/chat/completions";
const std::string messagesPath = "/v1/messages";
const std::string imagesPath = "/v1/images/generations";
const std::string speechPath = "/v1/audio/speech";

// Gemini carries the model in the path, not only a fixed endpoint, so each model needs its own
// handler.
std::string geminiPath(const std::string& model) {
    return "/v1beta/models/" + model + ":generateContent";
}

// The smallest reply each service's parser accepts as a success. A path that matches none of the
// four constants gets Gemini's form, so a new service needs its own branch before the last return.
ScriptedReply successFor(const std::string& path) {
    if (path == chatPath) {
        return jsonReply(R"({"choices":[{"message":{"content":"healed"}}]})");
    }
    if (path == messagesPath) {
        return jsonReply(R"({"content":[{"type":"text","text":"healed"}]})");
    }
    if (path == imagesPath) {
        return jsonReply(R"({"data":[{"b64_json":")" + std::string(tinyPngBase64) + R"("}]})");
    }
    if (path == speechPath) {
        // Speech comes back as raw bytes, so the JSON content type that jsonReply sets is
        // replaced.
        ScriptedReply reply = jsonReply("ID3 audio bytes");
        reply.contentType = "audio/mpeg";
        return reply;
    }
    return jsonReply(R"({"candidates":[{"content":{"parts":[{"text":"healed"}]}}]})");
}

// What models have refused is remembered outside the fixture and outlasts a test. It is cleared
// before and after each one; otherwise a model refused earlier would be sent without the member
// from the start, and the counts of round trips would be wrong.
class RefusedMembers : public testing::Test {
protected:
    void SetUp() override {
        forgetRefusedMembers();
        server.pointProvidersHere(config);
        folder = makeTempFolder("parlavox-refusals-");
        config.setValue("image_generation_file_path", folder + "/picture.png");
        config.setValue("tts_audio_file_path", folder + "/speech.mp3");
        config.setValue("openai_api_key", "test-openai-key");
        config.setValue("claude_ai_api_key", "test-anthropic-key");
        config.setValue("gemini_api_key", "test-gemini-key");
        // Puts a temperature into the chat requests; without it there would be nothing for the
        // service to refuse.
        config.setRoleValue("translator", "ai_model_temperature", "0.7");
    }
    void TearDown() override {
        forgetRefusedMembers();
        removeTree(folder);
    }

    // Sends one request of the model's kind; the text of its success, or the error's message.
    std::string send(const std::string& kind, const std::string& model) {
        // The optional fields are all filled in, so that the member a case wants refused is really
        // in the body: style for one image model, output_compression for another, and the
        // instructions taken from userMessage for speech.
        CommunicationRequestData request;
        request.aiModel = model;
        request.userText = "Hello";
        request.userMessage = "Say it warmly";
        request.ttsVoice = "alloy";
        request.imageSize = "1024x1024";
        request.imageQuality = "hd";
        request.imageStyle = "vivid";
        request.imageBackground = "opaque";
        request.imageFormat = "webp";
        request.outputCompression = 50;
        // Failures arrive as exceptions; returning their text lets a case compare success and
        // failure with one expectation.
        try {
            if (kind == "chat") {
                request.aiRole = AiRole::Translator;
                return requestChat(request, config).first;
            }
            if (kind == "image") {
                request.aiRole = AiRole::ImageGeneration;
                return requestImage(request, config).message;
            }
            // Any kind other than chat or image ends up here as speech.
            request.aiRole = AiRole::Speaker;
            return requestOpenAISpeech(request, config).empty() ? "no file" : "speech saved";
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    }

    AppConfig config;
    FakeProviderServer server;
    std::string folder;
};

TEST_F(RefusedMembers, ARefusedMemberCostsOneRetryPerModelAndRun) {
    struct Case {
        const char* provider;
        const char* kind;
        const char* model;
        std::string path;
        const char* member;  // the path in the body
        const char* refused; // what the service names
        const char* answer;
    };
    // In the Gemini case the service names only "temperature", while the member sits inside
    // generationConfig; the short name has to be matched to the nested path before it can be
    // removed.
    const std::vector<Case> cases = {
        {"openai", "chat", "gpt-5.2", chatPath, "temperature", "temperature", "healed"},
        {"claude_ai", "chat", "claude-opus-4-7", messagesPath, "temperature", "temperature", "healed"},
        {"google_gemini", "chat", "gemini-3.5-flash", geminiPath("gemini-3.5-flash"), "generationConfig.temperature",
         "temperature", "healed"},
        {"openai", "image", "dall-e-3", imagesPath, "style", "style", "Image saved successfully."},
        {"openai", "image", "gpt-image-2", imagesPath, "output_compression", "output_compression",
         "Image saved successfully."},
        {"openai", "speech", "gpt-4o-mini-tts", speechPath, "instructions", "instructions", "speech saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        config.addModel(c.model, c.model, c.provider, c.kind == std::string("chat") ? "text" : "image_generation");
        // Strings of the handler's own, because it stays with the server after this round is over.
        const std::string member = c.member;
        const std::string provider = c.provider;
        const std::string refused = c.refused;
        const std::string path = c.path;
        // The answer depends on the body alone, not on how often the server was asked, so a retry
        // succeeds only if the member is really gone from it.
        server.setHandler(c.path, [=](const RecordedRequest& request) {
            return bodyHasMember(request.body, member) ? refusalOf(provider, refused) : successFor(path);
        });
        const std::size_t before = server.requestCount();

        EXPECT_EQ(send(c.kind, c.model), c.answer);
        auto sent = server.requests();
        // One refused request and one healed one. The assertion also guards the two indexes below.
        ASSERT_EQ(sent.size(), before + 2);
        EXPECT_TRUE(bodyHasMember(sent[before].body, c.member));
        EXPECT_FALSE(bodyHasMember(sent[before + 1].body, c.member));

        // The model is known to refuse it now: one round trip, without the member from the start.
        EXPECT_EQ(send(c.kind, c.model), c.answer);
        sent = server.requests();
        ASSERT_EQ(sent.size(), before + 3);
        EXPECT_FALSE(bodyHasMember(sent[before + 2].body, c.member));
    }
    // Another model of the same service still gets the member first.
    config.addModel("GPT", "gpt-4.1", "openai", "text");
    const std::size_t before = server.requestCount();
    // The handler set for gpt-5.2 still answers on this path, so this request is refused first and
    // healed by its retry. That the first body has the temperature shows that refusals are
    // remembered by model, not by path.
    EXPECT_EQ(send("chat", "gpt-4.1"), "healed");
    EXPECT_TRUE(bodyHasMember(server.requests().at(before).body, "temperature"));
}

TEST_F(RefusedMembers, OtherRefusalsAreShownWithoutARetry) {
    struct Case {
        const char* name;
        const char* provider;
        const char* model;
        std::string path;
        ScriptedReply reply;
    };
    // Each case misses one condition for a retry: the member must be optional and present in the
    // body, the error must carry a fitting code, the name must stand as a whole word, and the
    // status must be the one the service uses for refusals. The last case is a valid refusal with
    // only its status changed to 422.
    const std::vector<Case> cases = {
        {"a required member", "openai", "gpt-5.2", chatPath, refusalOf("openai", "messages", "unknown_parameter")},
        {"an optional member the body does not carry", "openai", "gpt-5.2", chatPath, refusalOf("openai", "style")},
        {"a code that is no refusal", "openai", "gpt-5.2", chatPath,
         refusalOf("openai", "temperature", "invalid_type")},
        {"Anthropic naming max_tokens", "claude_ai", "claude-opus-4-7", messagesPath,
         refusalOf("claude_ai", "max_tokens")},
        {"Gemini naming no member", "google_gemini", "gemini-3.5-flash", geminiPath("gemini-3.5-flash"),
         jsonReply(R"({"error":{"code":400,"message":"API key not valid.","status":"INVALID_ARGUMENT"}})", 400)},
        {"a member name inside a longer word", "claude_ai", "claude-opus-4-7", messagesPath,
         refusalOf("claude_ai", "temperature_scale")},
        {"the same document with another status", "openai", "gpt-5.2", chatPath,
         [] {
             ScriptedReply reply = refusalOf("openai", "temperature");
             reply.status = 422;
             return reply;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.addModel(c.model, c.model, c.provider, "text");
        const ScriptedReply reply = c.reply;
        server.setHandler(c.path, [reply](const RecordedRequest&) { return reply; });
        const std::size_t before = server.requestCount();
        // The service's reply must come through whole, status and body, as if no healing existed.
        EXPECT_EQ(send("chat", c.model), "HTTP Error " + std::to_string(c.reply.status) + ": " + c.reply.body);
        EXPECT_EQ(server.requestCount(), before + 1);
        // Also keeps the cases apart: several share a model, and a refusal remembered from one
        // would change the body sent in the next.
        EXPECT_TRUE(refusedMembersOf(c.model).empty());
    }
}

TEST(RefusedMemberPaths, PathsReachNestedMembersAndNothingElse) {
    // The parser owns the tree and frees it at the end of the test; body only points into it and
    // must not be freed or used after that.
    g_autoptr(JsonParser) parser = json_parser_new();
    ASSERT_TRUE(json_parser_load_from_data(
        parser, R"({"model":"m","generationConfig":{"temperature":1.4},"contents":[{"temperature":1}]})", -1, nullptr));
    JsonNode* body = json_parser_get_root(parser);
    // A path starts at the root and goes through objects only: the bare name does not find the
    // nested member, and contents is an array, so the temperature inside its element stays out of
    // reach. A null body simply has no members.
    EXPECT_TRUE(hasMemberPath(body, "generationConfig.temperature"));
    EXPECT_FALSE(hasMemberPath(body, "temperature"));
    EXPECT_FALSE(hasMemberPath(body, "contents.temperature"));
    EXPECT_FALSE(hasMemberPath(nullptr, "temperature"));
    // The result tells whether something was removed, so repeating the call below gives false. The
    // other members have to survive.
    EXPECT_TRUE(removeMemberPath(body, "generationConfig.temperature"));
    EXPECT_FALSE(hasMemberPath(body, "generationConfig.temperature"));
    EXPECT_TRUE(hasMemberPath(body, "model"));
    EXPECT_FALSE(removeMemberPath(body, "generationConfig.temperature"));
}

} // namespace
