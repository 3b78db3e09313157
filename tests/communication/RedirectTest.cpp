// A service that answers with a redirect: no request follows it, to another host or to its own, so no key goes
// anywhere but the configured base, and the redirect is a failure that names its status and where it pointed.
#include "communication/AppCommunication.h"
#include "communication/ModelListRequest.h"
#include "config/AppConfig.h"
#include "support/CommunicationProbe.h"
#include "support/FakeProviderServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <functional>
#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

// One kind of request and how to run it; the result is its failure message, or "" when it succeeded.
struct Kind {
    const char* name;
    const char* provider;
    // Each function sets the options it depends on itself, since all kinds run one after another
    // on the same configuration.
    std::function<std::string(AppConfig&)> run;
};

// ADD_FAILURE is used because the ASSERT macros return without a value and so cannot stand in a
// function that returns a string. The empty text handed back then also fails the caller's
// comparison with the expected message.
std::string messageOf(const CommunicationOutcome& outcome) {
    if (outcome.results.size() != 1) {
        ADD_FAILURE() << outcome.results.size() << " results";
        return "";
    }
    const CommunicationCallbackData& result = outcome.results.front();
    return result.failed ? result.text : "";
}

// One request filled in for all roles, so the same helper serves chat, images and speech. The
// voice follows the model's name, because the services have different voices: an id containing
// "gemini" gets Kore, any other alloy.
CommunicationRequestData requestOf(AiRole role, const char* model) {
    CommunicationRequestData request = translationRequest(model);
    request.aiRole = role;
    request.ttsVoice = std::string(model).find("gemini") != std::string::npos ? "Kore" : "alloy";
    request.userMessage = "A short one";
    request.imageSize = "1024x1024";
    request.imageFormat = "png";
    request.imagenAspectRatio = "1:1";
    return request;
}

// The returned function keeps the role and the bare pointer to the model's name, so the name must
// be a string literal or something else that lives as long. Streaming is switched off at each run,
// because a streamed kind before it leaves the setting on.
std::function<std::string(AppConfig&)> whole(AiRole role, const char* model) {
    return [=](AppConfig& config) {
        config.setValue("stream_answers", "false");
        return messageOf(runCommunication(requestOf(role, model)));
    };
}

// The callback ignores the pieces it is given; only the final outcome matters here.
std::function<std::string(AppConfig&)> streamed(const char* model) {
    return [=](AppConfig& config) {
        config.setValue("stream_answers", "true");
        return messageOf(runCommunication(requestOf(AiRole::Translator, model), std::chrono::milliseconds(15000),
                                          [](AiRole, std::string_view, std::string_view) {}));
    };
}

// A model list reports failure by throwing, the other kinds through a result; this brings it to
// the same form. The explicit return type matters: a deduced const char* would point into the
// exception, which is gone once the handler has been left.
std::function<std::string(AppConfig&)> modelList(Provider provider) {
    return [=](AppConfig& config) -> std::string {
        try {
            requestModelList(provider, config);
        } catch (const ModelListError& error) {
            return error.what();
        }
        return "";
    };
}

// The model ids must be the ones SetUp registers. The host test below takes entry 0 and expects an
// OpenAI chat without streaming there, so that one has to stay first.
const std::vector<Kind> kinds = {
    {"OpenAI chat", "openai", whole(AiRole::Translator, "gpt-4.1")},
    {"Anthropic chat", "claude_ai", whole(AiRole::Translator, "claude-sonnet-4")},
    {"Gemini chat", "google_gemini", whole(AiRole::Translator, "gemini-2.0-flash")},
    {"OpenAI stream", "openai", streamed("gpt-4.1")},
    {"Anthropic stream", "claude_ai", streamed("claude-sonnet-4")},
    {"Gemini stream", "google_gemini", streamed("gemini-2.0-flash")},
    {"OpenAI image", "openai", whole(AiRole::ImageGeneration, "dall-e-3")},
    {"Imagen", "google_gemini", whole(AiRole::ImageGeneration, "imagen-3.0-generate-002")},
    {"Gemini image", "google_gemini", whole(AiRole::ImageGeneration, "gemini-2.0-flash-exp")},
    {"OpenAI speech", "openai", whole(AiRole::Speaker, "gpt-4o-mini-tts")},
    {"Gemini speech", "google_gemini", whole(AiRole::Speaker, "gemini-2.5-flash-preview-tts")},
    {"OpenAI model list", "openai", modelList(Provider::OpenAI)},
    {"Anthropic model list", "claude_ai", modelList(Provider::Anthropic)},
    {"Gemini model list", "google_gemini", modelList(Provider::Gemini)},
};

// An answer any chat kind would take: followed, it would show as a success.
const std::string lure = R"({"choices":[{"message":{"content":"from elsewhere"}}],)"
                         R"("content":[{"type":"text","text":"from elsewhere"}],)"
                         R"("candidates":[{"content":{"parts":[{"text":"from elsewhere"}]}}]})";

// Both places a redirect can lead to, the other server and /moved on the configured one, answer
// with the lure. A followed redirect would therefore look like a success and also show in the
// request counts.
class Redirect : public testing::Test {
protected:
    void SetUp() override {
        // Leaves the keys configured below as the only ones in play.
        for (const char* name : {"OPENAI_API_KEY", "ANTHROPIC_API_KEY", "GEMINI_API_KEY"}) {
            g_unsetenv(name);
        }
        config.addModel("gpt-4.1", "gpt-4.1", "openai", "text");
        config.addModel("claude-sonnet-4", "claude-sonnet-4", "claude_ai", "text");
        config.addModel("gemini-2.0-flash", "gemini-2.0-flash", "google_gemini", "text");
        config.addModel("dall-e-3", "dall-e-3", "openai", "image_generation");
        config.addModel("imagen-3.0-generate-002", "imagen-3.0-generate-002", "google_gemini", "image_generation");
        config.addModel("gemini-2.0-flash-exp", "gemini-2.0-flash-exp", "google_gemini", "image_generation");
        config.addModel("gpt-4o-mini-tts", "gpt-4o-mini-tts", "openai", "tts");
        config.addModel("gemini-2.5-flash-preview-tts", "gemini-2.5-flash-preview-tts", "google_gemini", "tts");
        config.setValue("openai_api_key", "redirect-openai-key");
        config.setValue("claude_ai_api_key", "redirect-anthropic-key");
        config.setValue("gemini_api_key", "redirect-gemini-key");
        // The folder is created by its member initializer, so it already exists when SetUp runs.
        config.setValue("tts_audio_file_path", folder + "/speech.mp3");
        config.setValue("image_generation_file_path", folder + "/picture.png");
        server.pointProvidersHere(config);
        other.setFallbackReply(jsonReply(lure));
        server.setHandler("/moved", [](const RecordedRequest&) { return jsonReply(lure); });
    }

    void TearDown() override {
        for (const char* key : {"openai_api_key", "claude_ai_api_key", "gemini_api_key"}) {
            config.setValue(key, "");
        }
        config.setValue("stream_answers", "");
        removeTree(folder);
    }

    AppConfig config;
    FakeProviderServer server; // the configured base
    FakeProviderServer other;  // another origin: the same address on another port
    std::string folder = makeTempFolder("parlavox-redirect-");
};

TEST_F(Redirect, NoRequestFollowsARedirectAndNoKeyLeavesTheBase) {
    const std::string otherHost = other.url().substr(7);
    const std::string ownHost = server.url().substr(7);
    struct Target {
        const char* name;
        std::string location;
        std::string host;
    };
    // The third target has no host of its own and must be resolved against the base before it can
    // be named. The queries of the first and third must not appear in the message.
    const std::vector<Target> targets = {
        {"to another host", other.url() + "/v1/collect?from=parlavox", otherHost},
        {"to the same host", server.url() + "/moved", ownHost},
        {"to the same host, relative", "/moved?page=2", ownHost},
    };
    // Five statuses, three targets and fourteen kinds make 210 requests.
    for (unsigned status : {301u, 302u, 303u, 307u, 308u}) {
        for (const Target& target : targets) {
            // Answers whatever path the kind asks for, as long as no handler is set for it; /moved
            // keeps its own answer.
            server.setFallbackReply(redirectReply(status, target.location));
            for (const Kind& kind : kinds) {
                SCOPED_TRACE(std::to_string(status) + " " + target.name + ", " + kind.name);
                // Both servers keep counting through all rounds, so each round is measured from
                // where the last one ended.
                const std::size_t sentBefore = server.requestCount();
                const std::size_t otherBefore = other.requestCount();

                const std::string message = kind.run(config);

                EXPECT_EQ(message, "HTTP Error " + std::to_string(status) + ": the service redirected the request to " +
                                       target.host + "; redirects are not followed.");
                // Following to the same host would make this two, and so would a repeated attempt.
                EXPECT_EQ(server.requestCount(), sentBefore + 1) << "the base was asked once, and only once";
                const std::vector<RecordedRequest> reached = other.requests();
                // Starts at the old count, so only arrivals of this round are reported, each as a
                // separate failure that lists the key headers it carried.
                for (std::size_t index = otherBefore; index < reached.size(); ++index) {
                    std::string keys;
                    for (const char* header : {"Authorization", "x-api-key", "x-goog-api-key"}) {
                        keys += reached[index].hasHeader(header) ? std::string(" ") + header : "";
                    }
                    ADD_FAILURE() << "the other host received " << reached[index].method << " " << reached[index].path
                                  << (keys.empty() ? " without a key" : " with" + keys);
                }
                // The image and speech kinds save what they receive, so a redirect's body taken
                // for media would turn up here.
                EXPECT_EQ(folderEntries(folder), std::vector<std::string>{}) << "no file from a redirect";
            }
        }
    }
}

// Where the redirect points is told by its host alone: the path and query may carry anything.
TEST_F(Redirect, TheFailureNamesTheHostOnly) {
    struct Case {
        unsigned status;
        std::string location;
        std::string expected;
    };
    // In turn: a port is kept while path, query and fragment are dropped; user name and password
    // are dropped while the brackets of an IPv6 host stay; a host outside ASCII appears in its
    // xn-- form; and a host with a space in it cannot be parsed, so a fixed phrase takes its
    // place.
    const std::vector<Case> cases = {
        {302, "https://collector.example:8443/k?key=redirect-openai-key#x",
         "HTTP Error 302: the service redirected the request to collector.example:8443; redirects are not followed."},
        {301, "https://user:secret@[2001:db8::1]/login",
         "HTTP Error 301: the service redirected the request to [2001:db8::1]; redirects are not followed."},
        {307, "http://\xe4\xbe\x8b\xe5\xad\x90.example/",
         "HTTP Error 307: the service redirected the request to xn--fsqu00a.example; redirects are not followed."},
        {302, "http://exa mple.com/",
         "HTTP Error 302: the service redirected the request to an address that "
         "cannot be read; redirects are not followed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.location);
        server.setFallbackReply(redirectReply(c.status, c.location));
        // Chat and model list report errors in different ways, one by a result and one by an
        // exception, yet have to word a redirect identically.
        EXPECT_EQ(kinds[0].run(config), c.expected);
        EXPECT_EQ(modelList(Provider::OpenAI)(config), c.expected);
    }
    // Without a Location there is nowhere to go: an error status like any other.
    server.setFallbackReply(jsonReply("Choose one", 300));
    // Here the two differ: a chat says "HTTP Error 300" and a model list "HTTP 300". Both show the
    // body, as there is no target to name.
    EXPECT_EQ(kinds[0].run(config), "HTTP Error 300: Choose one");
    EXPECT_EQ(modelList(Provider::OpenAI)(config), "HTTP 300: Choose one");
}

} // namespace
