// Requests for a model the service has shut down or does not know, over real HTTP to a loopback server: every
// kind of request of every provider fails with the one line that names the model and says where to choose
// another, marked so the window can say it in the interface language; other failures keep their own message.
#include "support/CommunicationProbe.h"
#include "support/FakeProviderServer.h"
#include "support/TestEnvironment.h"
#include "support/TodaysServices.h"

#include "config/AppConfig.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

// Each test starts with an AppConfig and a loopback server of its own. runCommunication is never
// handed config, so whatever a test sets there has to reach it through the settings that AppConfig
// objects share.
class UnavailableModels : public testing::Test {
protected:
    void SetUp() override {
        // A key in the developer's environment would otherwise serve as the fallback for a
        // provider that has no stored key.
        for (const char* name : {"OPENAI_API_KEY", "ANTHROPIC_API_KEY", "GEMINI_API_KEY"}) {
            g_unsetenv(name);
        }
        server.pointProvidersHere(config);
        folder = makeTempFolder("parlavox-unavailable-");
        // Both output paths lie in the temporary folder, so a stray picture or sound file shows up
        // when the folder is listed.
        config.setValue("tts_audio_file_path", folder + "/talk.mp3");
        config.setValue("image_generation_file_path", folder + "/picture.png");
    }
    void TearDown() override {
        // The first test leaves this switched one way or the other, and settings outlast the
        // fixture.
        config.setValue("stream_answers", "");
        removeTree(folder);
    }

    // Voice and picture fields are filled in for every role, so one helper serves all three kinds
    // of request; role and model are what differ between calls.
    static CommunicationRequestData request(AiRole role, const std::string& model) {
        CommunicationRequestData data = translationRequest(model);
        data.aiRole = role;
        data.userMessage = "A lighthouse at dawn";
        data.ttsVoice = "alloy";
        data.imageSize = "1024x1024";
        data.imageFormat = "png";
        return data;
    }

    AppConfig config;
    FakeProviderServer server;
    std::string folder;
};

TEST_F(UnavailableModels, ShutDownOrUnknownModelFailsWithOneLineNamingIt) {
    // provider and type go into the model list, path is where the server has to be asked, and
    // deprecated picks the second form of the service's reply.
    struct Case {
        AiRole role;
        const char* model;
        const char* provider;
        const char* type;
        const char* path;
        bool deprecated = false;
    };
    // Gemini's paths contain the model, while the OpenAI and Anthropic paths are the same for
    // every model. Cases that share a path therefore replace each other's handler, which works
    // because they run one after another.
    const std::vector<Case> cases = {
        {AiRole::Translator, "gpt-5", "openai", "text", "/v1/chat/completions"},
        {AiRole::Translator, "o3", "openai", "text", "/v1/chat/completions", true},
        {AiRole::Translator, "claude-3-opus-20240229", "claude_ai", "text", "/v1/messages"},
        {AiRole::Translator, "gemini-2.0-flash", "google_gemini", "text",
         "/v1beta/models/gemini-2.0-flash:generateContent"},
        {AiRole::ImageGeneration, "dall-e-3", "openai", "image_generation", "/v1/images/generations"},
        {AiRole::ImageGeneration, "gpt-image-1", "openai", "image_generation", "/v1/images/generations", true},
        {AiRole::ImageGeneration, "imagen-4.0-generate-001", "google_gemini", "image_generation",
         "/v1beta/models/imagen-4.0-generate-001:predict"},
        {AiRole::Speaker, "tts-1", "openai", "tts", "/v1/audio/speech"},
        {AiRole::Speaker, "gemini-2.5-flash-preview-tts", "google_gemini", "tts",
         "/v1beta/models/gemini-2.5-flash-preview-tts:generateContent"},
    };
    for (const Case& c : cases) {
        config.addModel(c.model, c.model, c.provider, c.type);
        // The case is captured by copy because the server, a fixture member, outlives the local
        // table.
        const auto answer = [c](const RecordedRequest&) {
            return shutDownModelReply(c.provider, c.model, c.deprecated);
        };
        std::string path = c.path;
        server.setHandler(path, answer);
        // Streamed Gemini answers come from another method of the same model, so the reply is set
        // there too. 16 is the length of ":generateContent":
        // ".../gemini-2.0-flash:generateContent" becomes
        // ".../gemini-2.0-flash:streamGenerateContent".
        if (const auto at = path.find(":generateContent"); at != std::string::npos) {
            server.setHandler(path.replace(at, 16, ":streamGenerateContent"), answer);
        }
        // Text answers fail the same way whether they are streamed or not.
        for (const bool streamed : {false, true}) {
            // Pictures and speech run once, so the four text cases give eight runs and the other
            // five give five.
            if (streamed && c.role != AiRole::Translator) {
                continue;
            }
            SCOPED_TRACE(std::string(c.model) + (streamed ? " streamed" : ""));
            config.setValue("stream_answers", streamed ? "true" : "false");
            // Taken anew before each run, as the server counts on through all cases.
            const std::size_t before = server.requestCount();
            const CommunicationOutcome outcome =
                runCommunication(request(c.role, c.model), std::chrono::milliseconds(15000),
                                 [](AiRole, std::string_view, std::string_view) {});
            // Stops the test here, since results[0] would not exist in an empty list.
            ASSERT_EQ(outcome.results.size(), 1u);
            const CommunicationCallbackData& result = outcome.results[0];
            EXPECT_TRUE(result.failed);
            EXPECT_EQ(result.unavailableModel, c.model);
            // The whole text is compared, so neither the HTTP status nor the service's JSON may
            // appear in it.
            EXPECT_EQ(result.text, std::string("The model ") + c.model +
                                       " is shut down or unknown to the service. Choose another under Settings → "
                                       "AI models (“Choose from the provider's list”).");
            // Exactly one request: the failure is neither retried nor sent on to another model.
            EXPECT_EQ(server.requestCount(), before + 1);
            EXPECT_EQ(result.filePath, "");
        }
    }
    // Checked once after all cases: no failed picture or speech request may leave even an empty
    // file.
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{});
}

// A failure that is about something else keeps the service's own message and is not marked.
TEST_F(UnavailableModels, OtherFailuresAreNotTakenForAMissingModel) {
    // message is the expected text in full: "HTTP Error ", the status, and the reply's body
    // unchanged.
    struct Case {
        const char* name;
        AiRole role;
        ScriptedReply reply;
        std::string message;
    };
    // A 404 that says "does not exist", but about the voice: status and wording together are not
    // enough to blame the model.
    const std::string voice =
        R"({"error":{"message":"The voice 'nova2' does not exist.","type":"invalid_request_error","param":"voice","code":null}})";
    // Names the requested model, yet only its rate limit is the trouble.
    const std::string busy =
        R"({"error":{"message":"Rate limit reached for gpt-5.2 in organization org-1.","code":"rate_limit_exceeded"}})";
    // Says a model is deprecated, but gpt-4o, while the request is for gpt-5.2.
    const std::string gone = R"({"error":{"message":"The model `gpt-4o` has been deprecated"}})";
    const std::vector<Case> cases = {
        {"another thing does not exist", AiRole::Speaker, jsonReply(voice, 404), "HTTP Error 404: " + voice},
        {"the model is busy", AiRole::Translator, jsonReply(busy, 429), "HTTP Error 429: " + busy},
        {"another model is meant", AiRole::Translator, jsonReply(gone, 400), "HTTP Error 400: " + gone},
        {"a 404 that names nothing", AiRole::Translator, jsonReply(R"({"error":{"message":"no route"}})", 404),
         R"(HTTP Error 404: {"error":{"message":"no route"}})"},
    };
    config.addModel("GPT 5.2", "gpt-5.2", "openai", "text");
    config.addModel("Voice", "gpt-5.2-tts", "openai", "tts");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No handler is set in this test, so the fallback answers whichever path the request
        // takes.
        server.setFallbackReply(c.reply);
        const CommunicationOutcome outcome =
            runCommunication(request(c.role, c.role == AiRole::Speaker ? "gpt-5.2-tts" : "gpt-5.2"));
        ASSERT_EQ(outcome.results.size(), 1u);
        EXPECT_TRUE(outcome.results[0].failed);
        // An empty name is what tells an ordinary failure from a missing model.
        EXPECT_EQ(outcome.results[0].unavailableModel, "");
        EXPECT_EQ(outcome.results[0].text, c.message);
    }
}

} // namespace
