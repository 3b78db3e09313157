// Every kind of request against the same faults of the network and the service: each ends with exactly one
// record, carrying the message the user will see, and leaves no file behind unless the request succeeded.
#include "communication/AppCommunication.h"
#include "config/AppConfig.h"
#include "support/FakeProviderServer.h"
#include "support/TestEnvironment.h"

#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

using namespace parlavox_test;

namespace {

// Sends eight kinds of requests through AppCommunication against a loopback server that misbehaves
// on purpose, and compares the record each worker reports with what the fault predicts. A Fault
// says how to arrange the settings, what the server replies and what each kind must end with;
// check() installs the replies, lets runEveryKind start all workers together, then examines
// records and output folders. The family of a kind decides the shape of its reply and of its
// expected result. Config and server live for a whole test, so settings made for one fault stay in
// force until a later one changes them.
enum class Family { Text, OpenAISpeech, GeminiSpeech, Image };

// One row supplies everything that differs between requests: it is used to register the model,
// build the request, write the service's reply and find the path.
struct Kind {
    // Labels failures and serves as the key of the reply map in the 50 MB test, so it has to be
    // unique.
    const char* name;
    AiRole role;
    // successBody() compares some of these ids literally. A chat or image row whose id changes
    // only here would silently get the Gemini picture reply.
    const char* model;
    const char* provider;
    const char* type;
    Family family;
};

// The position in this table identifies a kind in the results of runEveryKind(). Each row must
// also lead to its own path in pathOf(), since a second handler for the same path would compete
// with the first.
const Kind kinds[] = {
    {"OpenAI chat", AiRole::Translator, "gpt-4.1", "openai", "text", Family::Text},
    {"Anthropic chat", AiRole::Teacher, "claude-sonnet-4", "claude_ai", "text", Family::Text},
    {"Gemini chat", AiRole::CustomRole, "gemini-2.0-flash", "google_gemini", "text", Family::Text},
    {"OpenAI speech", AiRole::Speaker, "gpt-4o-mini-tts", "openai", "tts", Family::OpenAISpeech},
    {"Gemini speech", AiRole::Speaker, "gemini-2.5-flash-preview-tts", "google_gemini", "tts", Family::GeminiSpeech},
    {"OpenAI image", AiRole::ImageGeneration, "dall-e-3", "openai", "image_generation", Family::Image},
    {"Imagen", AiRole::ImageGeneration, "imagen-3.0-generate-002", "google_gemini", "image_generation", Family::Image},
    {"Gemini image", AiRole::ImageGeneration, "gemini-2.0-flash-exp", "google_gemini", "image_generation",
     Family::Image},
};

// What one request must end with. `text` "$BODY" stands for the reply body as sent.
struct Expected {
    // A trailing "*" turns the comparison into one of the beginning only; check() interprets both
    // marks.
    std::string text;
    // The defaults describe a failure that left no file, which is also what the plain `return {}`
    // after the switches below yields.
    bool failed = true;
    bool fileWritten = false; // then the file holds `fileBytes`
    std::string fileBytes;
};

Expected failure(std::string message) {
    return {std::move(message), true, false, {}};
}

// One string built in place: these replies run to 50 MB.
std::string joined(std::initializer_list<std::string_view> pieces) {
    // The first pass only adds up the sizes so that the second can append into one allocation. The
    // pieces are views, so their strings must live until the call returns.
    std::size_t size = 0;
    for (std::string_view piece : pieces) {
        size += piece.size();
    }
    std::string text;
    text.reserve(size);
    for (std::string_view piece : pieces) {
        text.append(piece);
    }
    return text;
}

// The reply body a well-behaved service sends for this kind, carrying `payload` (text already escaped for
// JSON, or the media's base64) as its JSON string; the audio of OpenAI speech is the payload itself.
std::string successBody(const Kind& kind, const std::string& payload) {
    // A std::string makes the comparisons below compare characters; two `const char*` would
    // compare addresses.
    const std::string model = kind.model;
    if (kind.family == Family::OpenAISpeech) {
        return payload;
    }
    // The Gemini picture reply is the starting point and stays in force when no branch matches.
    // Gemini speech replaces only the head, because its audio sits at the same depth and closes
    // with the same brackets.
    std::string_view head = R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png","data":")";
    std::string_view tail = R"("}}]}}]})";
    if (model == "gpt-4.1") {
        head = R"({"choices":[{"message":{"role":"assistant","content":")";
        tail = R"("}}]})";
    } else if (model == "claude-sonnet-4") {
        head = R"({"content":[{"type":"text","text":")";
        tail = R"("}]})";
    } else if (model == "gemini-2.0-flash") {
        head = R"({"candidates":[{"content":{"parts":[{"text":")";
        tail = R"("}]}}]})";
    } else if (kind.family == Family::GeminiSpeech) {
        head = R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"audio/L16;rate=24000","data":")";
    } else if (model == "dall-e-3") {
        head = R"({"created":1,"data":[{"b64_json":")";
        tail = R"("}]})";
    } else if (model == "imagen-3.0-generate-002") {
        head = R"({"predictions":[{"mimeType":"image/png","bytesBase64Encoded":")";
        tail = R"("}]})";
    }
    return joined({head, payload, tail});
}

// The same as a whole reply; OpenAI's audio comes with an audio type.
ScriptedReply successReply(const Kind& kind, const std::string& payload) {
    ScriptedReply reply = jsonReply(successBody(kind, payload));
    if (kind.family == Family::OpenAISpeech) {
        reply.contentType = "audio/mpeg";
    }
    return reply;
}

// One disturbance and its outcome for every kind. The functions take the kind because reply and
// outcome often depend on its family.
struct Fault {
    std::string name;
    // Runs before the handlers are installed and before any worker starts, so that the requests
    // find the settings ready.
    std::function<void(AppConfig&, FakeProviderServer&)> arrange;
    std::function<ScriptedReply(const Kind&)> reply; // empty: nothing is expected to reach a server
    // May answer "$BODY" only when `reply` is set, because check() then calls `reply` again to get
    // the body.
    std::function<Expected(const Kind&)> expected;
    // The default takes in every kind, so most faults can leave this member out of their
    // initialiser.
    std::function<bool(const Kind&)> applies = [](const Kind&) { return true; };
};

class FaultReplies : public testing::Test {
protected:
    void SetUp() override {
        // Keys from the tester's own environment are removed, which leaves the test keys below as
        // the ones to be found.
        g_unsetenv("OPENAI_API_KEY");
        g_unsetenv("ANTHROPIC_API_KEY");
        g_unsetenv("GEMINI_API_KEY");
        for (const Kind& kind : kinds) {
            config.addModel(kind.model, kind.model, kind.provider, kind.type);
        }
        config.setValue("openai_api_key", "test-openai-key");
        config.setValue("claude_ai_api_key", "test-anthropic-key");
        config.setValue("gemini_api_key", "test-gemini-key");
        // Both output paths lie in folders made for this test alone. The check for stray files
        // relies on that, as it expects the folders to be empty.
        config.setValue("tts_audio_file_path", audioFolder + "/speech.mp3");
        config.setValue("image_generation_file_path", imageFolder + "/picture.png");
    }

    void TearDown() override {
        for (const char* key : {"openai_api_key", "claude_ai_api_key", "gemini_api_key"}) {
            config.setValue(key, "");
        }
        removeTree(audioFolder);
        removeTree(imageFolder);
    }

    // Fills in the options of all families at once; the role and the model decide which of them
    // matter.
    static CommunicationRequestData requestFor(const Kind& kind) {
        CommunicationRequestData request;
        request.aiRole = kind.role;
        request.aiModel = kind.model;
        request.interfaceLanguage = "English";
        request.translationLanguage = "polski";
        // The two speech services have different sets of voices, so each gets a name of its own.
        request.ttsVoice = kind.family == Family::GeminiSpeech ? "Kore" : "alloy";
        request.userText = "Dzień dobry";
        request.userMessage = "A short one";
        request.imageSize = "1024x1024";
        request.imageFormat = "png";
        request.imagenAspectRatio = "1:1";
        return request;
    }

    // Starts one request of every kind the fault applies to at once (so time-outs run side by side) and waits until
    // every worker has reported and deleted itself. Returns each kind's records.
    std::vector<std::vector<CommunicationCallbackData>> runEveryKind(const std::function<bool(const Kind&)>& applies) {
        // Held by a shared pointer that every callback copies. If the wait below gives up, a late
        // worker still writes into living memory.
        struct Shared {
            std::mutex mutex;
            // A list per kind instead of a single record, so that a worker reporting twice, or not
            // at all, shows up in the size.
            std::vector<std::vector<CommunicationCallbackData>> results;
        };
        auto shared = std::make_shared<Shared>();
        // Sized before the first start, so the callbacks only index the outer vector and never
        // make it grow. Kinds left out keep an empty list.
        shared->results.resize(std::size(kinds));
        // Waiting for a return to this number, not to zero, counts only the workers started here.
        const int before = AppCommunication::liveCount();
        for (std::size_t index = 0; index < std::size(kinds); ++index) {
            if (!applies(kinds[index])) {
                continue;
            }
            AppCommunication::start(std::make_unique<AppCommunication>(
                requestFor(kinds[index]), [shared, index](const CommunicationCallbackData& result) {
                    std::lock_guard lock(shared->mutex);
                    shared->results[index].push_back(result);
                }));
        }
        EXPECT_TRUE(iterateUntil([&] { return AppCommunication::liveCount() == before; }, std::chrono::seconds(60)));
        // The lock is still needed after the wait: if that ran into its 60 seconds, a worker may
        // be reporting at this moment.
        std::lock_guard lock(shared->mutex);
        return shared->results;
    }

    // Runs the fault against every kind and checks each record and each output folder.
    void check(const Fault& fault) {
        SCOPED_TRACE(fault.name);
        fault.arrange(config, server);
        if (fault.reply) {
            // Each kind has a path of its own, so one handler per path answers it.
            for (const Kind& kind : kinds) {
                if (!fault.applies(kind)) {
                    continue;
                }
                // The handler captures a pointer, so copying the handler does not copy a reply
                // that may be 50 MB long.
                auto reply = std::make_shared<const ScriptedReply>(fault.reply(kind));
                server.setHandler(pathOf(kind), [reply](const RecordedRequest&) { return *reply; });
            }
        }
        // All kinds have finished before the first record is looked at, so one failing comparison
        // leaves no request running.
        const auto results = runEveryKind(fault.applies);
        for (std::size_t index = 0; index < std::size(kinds); ++index) {
            const Kind& kind = kinds[index];
            if (!fault.applies(kind)) {
                continue;
            }
            SCOPED_TRACE(kind.name);
            // Leaves check() at the first kind with a wrong number of records, because front()
            // needs an element. The remaining kinds and the folder checks are then skipped for
            // this fault, while the calling test goes on with the next.
            ASSERT_EQ(results[index].size(), 1u);
            const CommunicationCallbackData& result = results[index].front();
            Expected expected = fault.expected(kind);
            if (expected.text == "$BODY") {
                // The reply function is called a second time here, so it has to give the same body
                // for the same kind each time.
                expected.text = fault.reply(kind).body;
            }
            EXPECT_EQ(result.aiRole, kind.role);
            // A trailing "*" stands for the system's own wording, which varies.
            const bool prefix = !expected.text.empty() && expected.text.back() == '*';
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings in full. The
            // message shows the length and the first 300 bytes.
            EXPECT_TRUE(prefix ? result.text.starts_with(expected.text.substr(0, expected.text.size() - 1))
                               : result.text == expected.text)
                << "got " << result.text.size() << " bytes: " << result.text.substr(0, 300) << "\nexpected "
                << expected.text.substr(0, 300);
            EXPECT_EQ(result.failed, expected.failed) << result.addition;
            if (expected.fileWritten) {
                ASSERT_FALSE(result.filePath.empty());
                EXPECT_TRUE(readFile(result.filePath) == expected.fileBytes) << result.filePath;
                // The checked file is removed at once, so whatever remains in the folders at the
                // end is a stray.
                g_unlink(result.filePath.c_str());
            } else {
                EXPECT_EQ(result.filePath, "");
            }
        }
        // Only the files just checked were written: nothing half-written or temporary is left.
        EXPECT_EQ(entriesOf(audioFolder), std::vector<std::string>{}) << "stray files";
        EXPECT_EQ(entriesOf(imageFolder), std::vector<std::string>{}) << "stray files";
    }

    // Has to agree with the addresses the application builds, or the handler is installed where no
    // request arrives. For example, "imagen-3.0-generate-002" gives
    // "/v1beta/models/imagen-3.0-generate-002:predict", and the other Gemini models end in
    // ":generateContent".
    static std::string pathOf(const Kind& kind) {
        const std::string model = kind.model;
        if (kind.provider == std::string("openai")) {
            return kind.family == Family::Text           ? "/v1/chat/completions"
                   : kind.family == Family::OpenAISpeech ? "/v1/audio/speech"
                                                         : "/v1/images/generations";
        }
        if (kind.provider == std::string("claude_ai")) {
            return "/v1/messages";
        }
        return "/v1beta/models/" + model +
               (model.find("imagen") != std::string::npos ? ":predict" : ":generateContent");
    }

    AppConfig config;
    FakeProviderServer server;
    // Both folders are created by member initialisers, so they exist when SetUp() builds the
    // output paths from them.
    std::string audioFolder = makeTempFolder("parlavox-fault-audio-");
    std::string imageFolder = makeTempFolder("parlavox-fault-images-");
};

// Undoes what earlier faults in the same list left in the config: an address pointing elsewhere
// and the one-second time-out.
void aimHere(AppConfig& config, FakeProviderServer& server) {
    server.pointProvidersHere(config);
    config.setValue("http_timeout_seconds", "");
}

std::function<ScriptedReply(const Kind&)> sameReply(ScriptedReply reply) {
    // The reply is captured by value, since the function outlives this call inside the fault.
    return [reply](const Kind&) { return reply; };
}

std::function<Expected(const Kind&)> sameFailure(const std::string& message) {
    return [message](const Kind&) { return failure(message); };
}

TEST_F(FaultReplies, TransportFailuresReachTheUserAsTheirOwnMessage) {
    std::string deadUrl;
    {
        // This server lives only for the block. Its address is kept, and once it is gone nothing
        // listens on that port, so connecting is refused.
        FakeProviderServer gone;
        deadUrl = gone.url();
    }
    // 28 bytes repeated 2000 times make 56,000 bytes, or 74,668 characters as base64, which gives
    // the cut replies a long body. Base64 also needs no escaping inside JSON.
    const std::string mediumText = repeated("Zażółć gęślą jaźń. ", 2000);
    const std::vector<Fault> faults = {
        {"connection refused",
         [&](AppConfig& c, FakeProviderServer&) { pointProvidersAt(c, deadUrl); },
         {},
         sameFailure("Could not connect to 127.0.0.1: Connection refused")},
        // The .invalid domain never resolves.
        {"name not resolvable",
         [](AppConfig& c, FakeProviderServer&) { pointProvidersAt(c, "https://parlavox-test.invalid"); },
         {},
         sameFailure("Error resolving \xe2\x80\x9cparlavox-test.invalid\xe2\x80\x9d: *")},
        {"time-out",
         [](AppConfig& c, FakeProviderServer& s) {
             aimHere(c, s);
             // Must come after aimHere(), which clears this setting. One second against a reply
             // delayed by three leaves a clear margin.
             c.setValue("http_timeout_seconds", "1");
         },
         sameReply(delayedReply(std::chrono::seconds(3))), sameFailure("Socket I/O timed out")},
        {"connection closed mid-reply", aimHere,
         [&](const Kind& kind) { return closedMidReply(successBody(kind, encodedBase64(mediumText))); },
         sameFailure("Connection terminated unexpectedly")},
        {"connection closed before the reply", aimHere, sameReply(closedWithoutReply()),
         sameFailure("Connection terminated unexpectedly")},
        {"connection closed mid-reply, announced", aimHere,
         [&](const Kind& kind) { return closedMidReply(successBody(kind, encodedBase64(mediumText)), true); },
         sameFailure("Connection terminated unexpectedly")},
    };
    for (const Fault& fault : faults) {
        check(fault);
    }
}

// Five statuses with three bodies each make 15 faults, and each runs against all eight kinds.
TEST_F(FaultReplies, ErrorStatusesShowTheStatusAndTheServicesDocument) {
    // The addresses stay the same throughout, so the faults below have nothing to arrange.
    server.pointProvidersHere(config);
    const std::vector<std::pair<unsigned, std::string>> documents = {
        {400, R"({"error":{"message":"Invalid value for 'voice'.","type":"invalid_request_error"}})"},
        {401, R"({"error":{"code":401,"message":"API key not valid.","status":"UNAUTHENTICATED"}})"},
        {429, R"({"type":"error","error":{"type":"rate_limit_error","message":"Rate limited, żółw"}})"},
        {500, R"({"error":{"message":"The server had an error"}})"},
        {503, R"({"error":{"code":503,"message":"The model is overloaded.","status":"UNAVAILABLE"}})"},
    };
    std::vector<Fault> faults;
    for (const auto& [status, document] : documents) {
        // The service's document, a page of a proxy in between, and nothing at all.
        for (const std::string& body :
             {document, std::string("<html><body>Bad Gateway\xff</body></html>\n"), std::string()}) {
            ScriptedReply reply = jsonReply(body, status);
            if (body.empty() || body[0] == '<') {
                reply.contentType = "text/html";
            }
            // The body has to reach the message unchanged, including the page's \xff byte and its
            // final newline. With an empty body the message still ends in a colon and a blank, as
            // in "HTTP Error 503: ".
            faults.push_back({std::to_string(status) + " " + body, [](AppConfig&, FakeProviderServer&) {},
                              sameReply(reply), sameFailure("HTTP Error " + std::to_string(status) + ": " + body)});
        }
    }
    for (const Fault& fault : faults) {
        check(fault);
    }
}

TEST_F(FaultReplies, SuccessfulStatusWithAnUnusableBody) {
    server.pointProvidersHere(config);
    const std::string geminiSpeechFailure = "Failed to parse audio data from Gemini response.";
    // A text answer shows whatever came; a JSON document is no audio; pictures and Gemini speech need their
    // member.
    auto unusable = [&](const Kind& kind, const std::string& body) -> Expected {
        switch (kind.family) {
        case Family::Text:
            // Not a failure: for chat an unreadable body counts as the answer itself, so `failed`
            // is false.
            return {"$BODY", false, false, {}};
        case Family::OpenAISpeech:
            // A message ends at a NUL byte.
            return failure(body.substr(0, body.find('\0')));
        case Family::Image:
            return failure("$BODY");
        case Family::GeminiSpeech:
            return failure(geminiSpeechFailure);
        }
        return {};
    };
    // The third body has the expected member names with null, empty or wrongly typed values. The
    // last one states its length because a plain literal would end at the NUL.
    const std::vector<std::string> bodies = {
        "<html><body>Service busy</body></html>",
        R"({"id":"x","object":"unexpected"})",
        R"({"choices":null,"content":[],"candidates":[{"content":{"parts":[]}}],"data":[{}],"predictions":[7]})",
        // Not UTF-8: the parser refuses it, so it is an unusable body like any other.
        "{\"choices\":[{\"message\":{\"content\":\"Zo\xff\xfe\"}}],\"data\":[{\"b64_json\":\"\xc3\"}]}",
        std::string("{\"text\":\"a\0b\"}", 14),
    };
    for (const std::string& body : bodies) {
        // The lambdas may refer to locals of this test, as check() is done with them when it
        // returns.
        check({"200 with " + body, [](AppConfig&, FakeProviderServer&) {}, sameReply(jsonReply(body)),
               [&](const Kind& kind) { return unusable(kind, body); }});
    }
    // Nothing at all is no answer, no audio and no picture.
    for (const std::string body : {"", " \r\n"}) {
        // Here chat fails as well, unlike with an unreadable body: with only white space there is
        // nothing to show as an answer.
        check({"200 with a blank body", [](AppConfig&, FakeProviderServer&) {}, sameReply(jsonReply(body)),
               [&](const Kind& kind) {
                   return failure(kind.family == Family::GeminiSpeech ? geminiSpeechFailure
                                                                      : "The service sent an empty reply.");
               }});
    }

    // Media whose base64 text is broken: the kinds that decode it refuse, the others take it as it comes.
    const std::string broken = std::string(tinyPngBase64).replace(10, 1, "*");
    check({"broken base64", [](AppConfig&, FakeProviderServer&) {},
           [&](const Kind& kind) { return successReply(kind, broken); },
           [&](const Kind& kind) -> Expected {
               switch (kind.family) {
               case Family::Text:
                   return {broken, false, false, {}};
               case Family::OpenAISpeech:
                   // OpenAI sends audio as plain bytes, so the text is never decoded and goes into
                   // the file as it is.
                   return {"Audio generated", false, true, broken};
               case Family::GeminiSpeech:
                   return failure("Failed to decode base64 audio data.");
               case Family::Image:
                   return failure("Failed to decode base64 image data.");
               }
               return {};
           }});
}

TEST_F(FaultReplies, FiftyMegabyteRepliesArriveWhole) {
    server.pointProvidersHere(config);
    // 50 MB of reply: text with line breaks and multi-byte characters, or media as base64.
    const std::string line = "Zeile 42: żółw, 汉语, ok";
    // The line has 29 bytes, 30 with its break, so 52,428,800 / 30 gives 1,747,626 lines.
    const std::size_t lines = (50u << 20) / (line.size() + 1);
    const std::string text = repeated(line + "\n", lines);
    // The same text as it must stand inside a JSON string, with backslash and n for each break.
    // Parsing it has to give `text` back.
    const std::string escapedText = repeated(line + "\\n", lines);
    // The explicit length 10 keeps the NUL inside the pattern. 3,879,731 repetitions give
    // 38,797,310 bytes, which become 51,729,748 characters of base64.
    std::string media = repeated(std::string("\x89PNG\r\n\x1a\n\0\xff", 10), (37u << 20) / 10);
    const std::string base64 = encodedBase64(media);
    ASSERT_GT(base64.size(), 49u << 20);
    // One service of each family is enough to carry that much.
    const auto applies = [](const Kind& kind) {
        return std::string(kind.provider) == "openai" || kind.family == Family::GeminiSpeech;
    };
    // The replies are built once beforehand and looked up by name. Only kinds that apply are in
    // the map, and at() throws for one that is not.
    std::map<std::string, ScriptedReply> replies;
    for (const Kind& kind : kinds) {
        if (applies(kind)) {
            replies[kind.name] = successReply(kind, kind.family == Family::Text ? escapedText : base64);
        }
    }
    check({"50 MB", [](AppConfig&, FakeProviderServer&) {}, [&](const Kind& kind) { return replies.at(kind.name); },
           [&](const Kind& kind) -> Expected {
               switch (kind.family) {
               case Family::Text:
                   // `text` ends with a line break, and the answer is expected with its outer
                   // white space trimmed.
                   return {trimText(text), false, false, {}};
               case Family::OpenAISpeech:
                   return {"Audio generated", false, true, base64};
               case Family::GeminiSpeech:
                   // The decoded bytes are bare samples, so the expected file is the same bytes
                   // wrapped as WAV.
                   return {"Audio generated", false, true, wavFileOf(media)};
               case Family::Image:
                   return {"Image saved successfully.", false, true, media};
               }
               return {};
           },
           applies});
}

} // namespace
