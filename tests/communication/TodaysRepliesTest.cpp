// Requests and replies as the services send them today: sampling ranges, blocked and refused answers, speech
// error documents, pictures named by their bytes, and local servers that take no key.
#include "communication/ChatProviders.h"
#include "communication/ImageRequest.h"
#include "communication/SpeechRequest.h"
#include "config/AppConfig.h"
#include "support/FakeProviderServer.h"
#include "support/JsonCompare.h"
#include "support/TodaysServices.h"

#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

// Every test starts from a fresh fixture: its own configuration, fake server and temporary folder,
// with the models registered and keys set. A test scripts the server's replies by path, sends a
// request built by request(), then checks the answer, the files left in the folder or the requests
// the server recorded.
class TodaysReplies : public testing::Test {
protected:
    void SetUp() override {
        server.pointProvidersHere(config);
        // The folder must exist before the two output paths are built from its name.
        folder = makeTempFolder("parlavox-today-");
        config.setValue("image_generation_file_path", folder + "/picture.png");
        config.setValue("tts_audio_file_path", folder + "/speech.mp3");
        config.addModel("GPT", "gpt-4.1", "openai", "text");
        config.addModel("Claude", "claude-sonnet-4", "claude_ai", "text");
        config.addModel("Gemini", "gemini-3.5-flash", "google_gemini", "text");
        config.addModel("GPT Image", "dall-e-3", "openai", "image_generation");
        config.addModel("Gemini Image", "gemini-3.1-flash-image", "google_gemini", "image_generation");
        config.addModel("Speech", "gpt-4o-mini-tts", "openai", "speech");
        // Keys in the environment of whoever runs the tests are removed, so that the ones set
        // through setKeys are the only ones the tests supply. This lasts for the whole process, as
        // TearDown does not put them back.
        for (const char* name : {"OPENAI_API_KEY", "ANTHROPIC_API_KEY", "GEMINI_API_KEY"}) {
            g_unsetenv(name);
        }
        setKeys("key");
    }
    // Removes whatever folder the member names by then, which matters because the picture file
    // test replaces it on every round.
    void TearDown() override { removeTree(folder); }

    // Each service gets a key of its own, so "key" becomes "key-openai_api_key" for the first. An
    // empty key stays empty; with the suffix added it would count as a key that is set.
    void setKeys(const std::string& key) {
        for (const char* name : {"openai_api_key", "claude_ai_api_key", "gemini_api_key"}) {
            config.setValue(name, key.empty() ? key : key + "-" + name);
        }
    }

    // One builder serves chat, picture and speech requests: the fields of all three are filled,
    // and the caller picks the role and model.
    static CommunicationRequestData request(AiRole role, const std::string& model) {
        CommunicationRequestData data;
        data.aiRole = role;
        data.aiModel = model;
        data.userText = "Hello";
        data.userMessage = "A lighthouse";
        data.ttsVoice = "alloy";
        data.imageFormat = "png";
        return data;
    }

    // Folds a thrown runtime_error into the returned text, so one expected column in a table can
    // hold either an answer or a failure. Other exception types pass through and fail the test.
    // The role is always CustomRole, which is why the temperature test sets its value on
    // custom_role.
    std::string answerOrError(const std::string& model) {
        try {
            return requestChat(request(AiRole::CustomRole, model), config).first;
        } catch (const std::runtime_error& error) {
            return std::string("error: ") + error.what();
        }
    }

    AppConfig config;
    FakeProviderServer server;
    std::string folder;
};

TEST_F(TodaysReplies, TemperatureIsSentWithinEachServicesRange) {
    struct Case {
        const char* text;
        double openAI, anthropic, gemini;
    };
    // The expected values follow each service's range: 0.7 reaches OpenAI and Anthropic as it is
    // and Gemini doubled, as 1.4. For 1.5 Anthropic is held at 1.0, and Gemini's 3.0 is cut to
    // 2.0. Negative input becomes 0 for all three.
    const std::vector<Case> cases = {
        {"0.7", 0.7, 0.7, 1.4}, {"0,7", 0.7, 0.7, 1.4}, // a Polish decimal comma
        {"1.5", 1.5, 1.0, 2.0}, {"3", 2.0, 1.0, 2.0},   {"-0.5", 0.0, 0.0, 0.0},
    };
    server.setHandler("/v1/chat/completions",
                      [](const RecordedRequest&) { return jsonReply(R"({"choices":[{"message":{"content":"a"}}]})"); });
    server.setHandler("/v1/messages",
                      [](const RecordedRequest&) { return jsonReply(R"({"content":[{"text":"a"}]})"); });
    server.setHandler("/v1beta/models/gemini-3.5-flash:generateContent", [](const RecordedRequest&) {
        return jsonReply(R"({"candidates":[{"content":{"parts":[{"text":"a"}]}}]})");
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        config.setRoleValue("custom_role", "ai_model_temperature", c.text);
        // Gemini has to stay last: the checks after the outer loop read the last recorded request
        // and expect its system instruction there.
        const std::vector<std::pair<std::string, double>> sent = {
            {"gpt-4.1", c.openAI}, {"claude-sonnet-4", c.anthropic}, {"gemini-3.5-flash", c.gemini}};
        for (const auto& [model, value] : sent) {
            // Asserted rather than expected, because the next line takes the last recorded request
            // and needs one to have arrived.
            ASSERT_EQ(answerOrError(model), "a");
            const std::string body = server.requests().back().body;
            const char* path = model == "gemini-3.5-flash" ? "generationConfig.temperature" : "temperature";
            EXPECT_DOUBLE_EQ(bodyNumber(body, path), value) << model;
        }
    }
    // The system instruction's parts go as the repeated field they are.
    EXPECT_TRUE(bodyString(server.requests().back().body, "system_instruction.parts").empty());
    // Searches the raw body because the exact nesting matters: the bracket after "parts" shows
    // that an array is sent, not a single object.
    EXPECT_NE(server.requests().back().body.find(R"("system_instruction":{"parts":[{"text":)"), std::string::npos);
}

TEST_F(TodaysReplies, BlockedAndRefusedAnswersAreFailuresThatNameTheReason) {
    struct Case {
        const char* model;
        std::string reply;
        std::string expected;
    };
    const std::string gemini = "gemini-3.5-flash";
    // A stop reason makes a failure only when no text came with it: MAX_TOKENS with "half an"
    // still returns "half an", and a refusal after "Partly" returns "Partly". OpenAI's refusal
    // text is itself the answer, and a reply of unknown shape comes back whole.
    const std::vector<Case> cases = {
        {"gemini-3.5-flash", R"({"promptFeedback":{"blockReason":"SAFETY"}})",
         "error: The service blocked the request (SAFETY)."},
        {"gemini-3.5-flash", R"({"candidates":[{"finishReason":"PROHIBITED_CONTENT"}]})",
         "error: The service ended the answer before any text (PROHIBITED_CONTENT)."},
        {"gemini-3.5-flash", R"({"candidates":[{"content":{"parts":[]},"finishReason":"MAX_TOKENS"}]})",
         "error: The service ended the answer before any text (MAX_TOKENS)."},
        {"gemini-3.5-flash", R"({"candidates":[{"content":{"parts":[{"text":""}]},"finishReason":"RECITATION"}]})",
         "error: The service ended the answer before any text (RECITATION)."},
        {"gemini-3.5-flash",
         R"({"candidates":[{"content":{"parts":[{"text":"half an"}]},"finishReason":"MAX_TOKENS"}]})", "half an"},
        {"claude-sonnet-4", R"({"content":[],"stop_reason":"refusal"})",
         "error: The model refused to answer (refusal)."},
        {"claude-sonnet-4", R"({"content":[{"type":"text","text":"Partly"}],"stop_reason":"refusal"})", "Partly"},
        {"gpt-4.1", R"({"choices":[{"message":{"content":null,"refusal":"I can't help with that."}}]})",
         "I can't help with that."},
        {"gpt-4.1", R"({"unknown":"shape"})", R"({"unknown":"shape"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const std::string reply = c.reply;
        // The same reply is set on all three paths, so the table needs no path column; the model
        // decides which one is asked. The handler captures its own copy of the text, since it
        // stays on the server after this round's local string is gone.
        for (const char* path :
             {"/v1/chat/completions", "/v1/messages", "/v1beta/models/gemini-3.5-flash:generateContent"}) {
            server.setHandler(path, [reply](const RecordedRequest&) { return jsonReply(reply); });
        }
        EXPECT_EQ(answerOrError(c.model), c.expected);
    }
}

TEST_F(TodaysReplies, BlockedPictureNamesTheReason) {
    server.setHandler("/v1beta/models/gemini-3.1-flash-image:generateContent", [](const RecordedRequest&) {
        return jsonReply(R"({"candidates":[{"content":{"parts":[]},"finishReason":"IMAGE_SAFETY"}]})");
    });
    // Unlike chat, a blocked picture is reported in the result's failed flag and message, not by
    // an exception.
    const ImageResult result = requestImage(request(AiRole::ImageGeneration, "gemini-3.1-flash-image"), config);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.message, "The service ended the answer before any text (IMAGE_SAFETY).");
    EXPECT_TRUE(entriesOf(folder).empty());
}

TEST_F(TodaysReplies, SpeechReplyThatIsADocumentWritesNoFile) {
    struct Case {
        const char* contentType;
        const char* body;
        const char* expected;
    };
    // A JSON document with an error message yields just that message; any other document is
    // reported with its whole body.
    const std::vector<Case> cases = {
        {"application/json", R"({"error":{"message":"Voice 'x' is not available."}})", "Voice 'x' is not available."},
        {"application/problem+json", R"({"title":"busy"})", R"({"title":"busy"})"},
        {"text/plain; charset=utf-8", "Service busy", "Service busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        // Starts from a JSON reply and swaps the content type, which is what marks the body as a
        // document instead of sound.
        ScriptedReply reply = jsonReply(c.body);
        reply.contentType = c.contentType;
        server.setHandler("/v1/audio/speech", [reply](const RecordedRequest&) { return reply; });
        EXPECT_EQ(thrownMessage([&] { requestOpenAISpeech(request(AiRole::Speaker, "gpt-4o-mini-tts"), config); }),
                  c.expected);
        EXPECT_TRUE(entriesOf(folder).empty());
    }
}

TEST_F(TodaysReplies, PictureFileIsNamedByWhatItHolds) {
    // The length is given because the data holds NUL bytes; without it the string would end after
    // the fourth byte.
    const std::string jpeg =
        std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xd9", 22);
    struct Case {
        const char* name;
        const char* model;
        const char* configured;
        std::string bytes;
        const char* mimeType;
        const char* extension;
        const char* fileSays; // what file(1) says the bytes are
    };
    // Recognised bytes outrank both the configured extension and the type the service states: PNG
    // data configured as .webp is saved as .png. Bytes of no known kind leave the extension alone,
    // so the last case stays .webp.
    const std::vector<Case> cases = {
        {"dall-e PNG asked as webp", "dall-e-3", "/picture.webp", decodedBase64(tinyPngBase64), "", ".png",
         "PNG image"},
        {"Gemini JPEG asked as png", "gemini-3.1-flash-image", "/picture.png", jpeg, "image/jpeg", ".jpg",
         "JPEG image"},
        {"Gemini bytes of no known kind keep the type", "gemini-3.1-flash-image", "/picture.jpg", "plain bytes",
         "image/jpeg", ".jpg", ""},
        {"unknown bytes keep the configured type", "dall-e-3", "/picture.webp", "plain bytes", "", ".webp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an empty folder, and the configured path must be set again afterwards
        // because it contains the folder's name.
        removeTree(folder);
        folder = makeTempFolder("parlavox-today-");
        config.setValue("image_generation_file_path", folder + c.configured);
        const std::string base64 = encodedBase64(c.bytes);
        const std::string mimeType = c.mimeType;
        server.setHandler("/v1/images/generations", [base64](const RecordedRequest&) {
            return jsonReply(R"({"data":[{"b64_json":")" + base64 + R"("}]})");
        });
        server.setHandler("/v1beta/models/gemini-3.1-flash-image:generateContent", [=](const RecordedRequest&) {
            return jsonReply(R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":")" + mimeType +
                             R"(","data":")" + base64 + R"("}}]}}]})");
        });
        const ImageResult result = requestImage(request(AiRole::ImageGeneration, c.model), config);
        // Stops here on failure, since the next line subtracts the extension's length from the
        // path's; with an empty path that would wrap round and substr would throw.
        ASSERT_FALSE(result.failed) << result.message;
        EXPECT_EQ(result.filePath.substr(result.filePath.size() - std::string(c.extension).size()), c.extension);
        // The configured name serves only as a prefix: the file name continues with an underscore
        // after "picture". Position 0 means the path starts this way.
        EXPECT_EQ(result.filePath.find(folder + "/picture_"), 0u);
        EXPECT_EQ(readFile(result.filePath), c.bytes);
        // An outside program confirms the kind of file; cases with unrecognised bytes leave the
        // text empty and skip this.
        if (*c.fileSays != '\0') {
            EXPECT_NE(commandOutput("file -b " + result.filePath).find(c.fileSays), std::string::npos);
        }
    }
}

TEST_F(TodaysReplies, LocalServerTakesRequestsWithoutAKey) {
    setKeys("");
    answerLikeTodaysServices(server);
    config.addModel("GPT 5", "gpt-5.2", "openai", "text");
    config.addModel("Sonnet", "claude-sonnet-4-6", "claude_ai", "text");
    for (const char* model : {"gpt-5.2", "claude-sonnet-4-6", "gemini-3.5-flash"}) {
        SCOPED_TRACE(model);
        EXPECT_EQ(answerOrError(model), std::string("Answer of ") + model);
    }
    config.addModel("GPT Image 1.5", "gpt-image-1.5", "openai", "image_generation");
    EXPECT_EQ(requestImage(request(AiRole::ImageGeneration, "gpt-image-1.5"), config).message,
              "Image saved successfully.");
    EXPECT_FALSE(requestOpenAISpeech(request(AiRole::Speaker, "gpt-4o-mini-tts"), config).empty());
    // Covers the chat, picture and speech requests sent so far. Without a key the header has to be
    // absent altogether, not sent with an empty value.
    for (const RecordedRequest& sent : server.requests()) {
        EXPECT_FALSE(sent.hasHeader("Authorization") || sent.hasHeader("x-api-key") || sent.hasHeader("x-goog-api-key"))
            << sent.path;
    }

    // Anywhere else a missing key stops the request before any traffic.
    const std::size_t before = server.requestCount();
    // The .invalid domain is reserved and never resolves, so even a request sent by mistake
    // reaches no real host.
    pointProvidersAt(config, "http://parlavox-test.invalid");
    EXPECT_EQ(answerOrError("gpt-4.1"), "error: Configuration error or API key missing.");
    // Here requestImage does throw, in contrast to a blocked picture, and its message differs from
    // the one chat gives for a missing key.
    EXPECT_EQ(thrownMessage([&] { requestImage(request(AiRole::ImageGeneration, "dall-e-3"), config); }),
              "OpenAI API key not found.");
    EXPECT_EQ(server.requestCount(), before);
}

} // namespace
