// Text answers read while they are written: each service's events over real HTTP to the loopback server, text
// handed out before the end, the same final answer as the whole reply, and every way a stream can end early.
#include "communication/StreamedChat.h"
#include "communication/AppCommunication.h"
#include "communication/ChatPrompt.h"
#include "communication/ChatProviders.h"
#include "communication/RefusedMembers.h"
#include "config/AppConfig.h"
#include "support/CommunicationProbe.h"
#include "support/FakeProviderServer.h"
#include "support/JsonCompare.h"
#include "support/StreamingReplies.h"
#include "support/TodaysServices.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace parlavox_test;

namespace {

struct Provider {
    const char* id;
    const char* model;
};
// The order matters: tests pick entries by index, with 0 for OpenAI, 1 for Claude and 2 for
// Gemini.
const Provider providers[] = {
    {"openai", "gpt-4.1"}, {"claude_ai", "claude-sonnet-4"}, {"google_gemini", "gemini-2.0-flash"}};

// Reply texts; "$" stands for the request's tag identifier.
const std::string wellFormed =
    "\n<output_$>\nDzień dobry, Zoë 汉语\n</output_$>\n<addition_$>Polish greeting.\n</addition_$>\n";
// The output section is closed and the addition stops within a word, so a broken stream must still
// yield the whole "Dzień dobry" and the piece "Polish gre".
const std::string brokenOff = "<output_$>Dzień dobry</output_$><addition_$>Polish gre";

// The identifier is known only from the request itself, so replies are built after reading it
// there. "<output_" has 8 characters and the identifier 6: "<output_Q1w2E3>" gives "Q1w2E3". A
// body without the tag gives "".
std::string tagIdIn(const std::string& body) {
    const auto at = body.find("<output_");
    return at == std::string::npos ? std::string() : body.substr(at + 8, 6);
}

// Every "$" is replaced, so a reply text in these tests cannot contain a dollar sign of its own.
std::string withTagId(const std::string& text, const std::string& id) {
    std::string result;
    for (char c : text) {
        result += c == '$' ? id : std::string(1, c);
    }
    return result;
}

// The reverse of withTagId, for comparing answers to two requests whose identifiers differ. The id
// must not be empty: an empty string is found at every position, and the loop would not end.
std::string withoutTagId(std::string text, const std::string& id) {
    for (auto at = text.find(id); at != std::string::npos; at = text.find(id, at)) {
        text.replace(at, id.size(), "$");
    }
    return text;
}

// Where cutting the bytes of a stream hurts: inside the first multi-byte character, inside the first data line
// and its JSON, and in the middle.
std::vector<std::size_t> awkwardCuts(const std::string& bytes) {
    // The bytes must contain a "data:" line. An offset of 3 cuts within the word "data:" itself,
    // and 20 cuts within what follows it.
    std::vector<std::size_t> cuts = {bytes.find("data:") + 3, bytes.find("data:") + 20, bytes.size() / 2};
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // In UTF-8 a byte from 0xC0 up begins a multi-byte character. Cutting right behind it
        // separates, for example, the two bytes C5 84 of "ń", so the reader has to hold back the
        // first until the second arrives.
        if (static_cast<unsigned char>(bytes[at]) >= 0xC0) {
            cuts.push_back(at + 1);
            break;
        }
    }
    // Two of the positions may coincide, and unique drops only equal neighbours, so the sorting
    // has to come first.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// The text is divided twice: into pieces that become events, and then the finished bytes into
// writes that pay no heed to where an event ends. The reader must therefore put events together
// from fragments.
ScriptedReply streamedText(const std::string& provider, const std::string& text) {
    const std::string bytes = streamOf(provider, textPieces(text, 4));
    return streamedReply(cutInto(bytes, awkwardCuts(bytes), std::chrono::milliseconds(2)));
}

// What one streamed request led to. Either error holds the message of an exception and result
// keeps its defaults, or error is "" and result tells how the stream ended.
struct Streamed {
    StreamedChatResult result;
    std::string error; // the exception's message, or ""
    std::vector<std::pair<std::string, std::string>> partials;

    // Each partial carries only the text added since the one before, so joining them gives all the
    // output that was shown.
    std::string shownOutput() const {
        std::string shown;
        for (const auto& partial : partials) {
            shown += partial.first;
        }
        return shown;
    }
};

class StreamedChat : public testing::Test {
protected:
    void SetUp() override {
        // Refusals are remembered outside this object, so one left by another test could remove a
        // member, such as the temperature, from the bodies checked here. TearDown clears them
        // again for the tests that follow.
        forgetRefusedMembers();
        server.pointProvidersHere(config);
        for (const Provider& provider : providers) {
            config.addModel(provider.model, provider.model, provider.id, "text");
        }
        config.setValue("openai_api_key", "test-openai-key");
        config.setValue("claude_ai_api_key", "test-anthropic-key");
        config.setValue("gemini_api_key", "test-gemini-key");
        // The temperature is needed by the refusal test, which has the service reject it, and it
        // is written into the exact bodies compared further down together with the role text.
        config.setRoleValue("translator", "ai_model_temperature", "0.5");
        config.saveRoleText("translator", "role_description", "Translate carefully.");
        // Long enough for any stream here, short enough that a test waiting for something that never comes fails
        // instead of hanging.
        config.setValue("http_timeout_seconds", "10");
    }
    void TearDown() override { forgetRefusedMembers(); }

    // Answers the provider's path: a streamed request with what `streamed` makes of the request's tag identifier, a
    // whole request with the document of the reply text.
    void serve(const Provider& provider, const std::string& text,
               std::function<ScriptedReply(const std::string& id)> streamed = {}) {
        // The handlers stay with the server after this function returns, so id, text and streamed
        // are captured by value.
        const std::string id = provider.id;
        if (!streamed) {
            streamed = [id, text](const std::string& tagId) { return streamedText(id, withTagId(text, tagId)); };
        }
        auto answer = [id, text, streamed](const RecordedRequest& request) {
            // Gemini is asked for a stream by the path, the other two by a "stream" member in the
            // body, so both signs are checked.
            const bool wantsStream = request.path.find(":streamGenerateContent") != std::string::npos ||
                                     bodyHasMember(request.body, "stream");
            return wantsStream ? streamed(tagIdIn(request.body))
                               : jsonReply(documentOf(id, withTagId(text, tagIdIn(request.body))));
        };
        // One answer serves both paths, and the request alone decides its form. A test can thus
        // switch between whole and streamed replies without setting handlers again.
        server.setHandler(chatPathOf(provider.id, provider.model, false), answer);
        server.setHandler(chatPathOf(provider.id, provider.model, true), answer);
    }

    Streamed stream(const Provider& provider, const std::function<void()>& onFirstPartial = {},
                    GCancellable* cancellable = nullptr) {
        Streamed streamed;
        try {
            streamed.result = requestChatStreamed(
                translationRequest(provider.model), config,
                [&](std::string_view output, std::string_view addition) {
                    // The views are copied into strings, since the list is read after the callback
                    // has returned.
                    streamed.partials.emplace_back(output, addition);
                    // The hook runs inside the callback, while the request is still going on.
                    // Tests use it to release the rest of the stream or to stop it midway.
                    if (streamed.partials.size() == 1 && onFirstPartial) {
                        onFirstPartial();
                    }
                },
                cancellable);
        } catch (const std::runtime_error& error) {
            // A failure is kept as text instead of ending the test, so tests can tell it from a
            // stream that was cut or stopped, which comes back as a result.
            streamed.error = error.what();
        }
        return streamed;
    }

    AppConfig config;
    FakeProviderServer server;
};

TEST_F(StreamedChat, TextArrivesBeforeTheStreamEnds) {
    for (const Provider& provider : providers) {
        SCOPED_TRACE(provider.id);
        // The end of the stream waits until text has reached the caller; were nothing handed out before the end,
        // the stream would stall and end cut off.
        serve(provider, wellFormed, [&](const std::string& id) {
            const std::string bytes = streamOf(provider.id, textPieces(withTagId(wellFormed, id), 4));
            // The first half of the bytes goes out at once and the second waits for
            // releaseStreams, which is called only from the first partial.
            std::vector<StreamWrite> writes = cutInto(bytes, {bytes.size() / 2}, std::chrono::milliseconds(0));
            writes.back().waitForRelease = true;
            return streamedReply(writes);
        });

        Streamed streamed = stream(provider, [&] { server.releaseStreams(); });

        EXPECT_EQ(streamed.error, "");
        EXPECT_EQ(streamed.result.end, StreamedChatResult::End::Complete) << streamed.result.reason;
        // More than one partial is required: a single one with the whole text would not show that
        // the rest followed in steps.
        EXPECT_GT(streamed.partials.size(), 1u);
        EXPECT_EQ(streamed.shownOutput(), "Dzień dobry, Zoë 汉语");
        EXPECT_EQ(streamed.result.output, "Dzień dobry, Zoë 汉语");
        EXPECT_EQ(streamed.result.addition, "Polish greeting.");
    }
}

TEST_F(StreamedChat, StreamedAnswerEqualsTheWholeReply) {
    // The texts go through the rules for cutting a reply: both sections, no tags, an addition
    // alone, a blank output and an output never closed. The last is the hardest for a stream,
    // since only the end shows that the closing tag is not coming.
    const std::vector<std::string> texts = {
        wellFormed,
        "No tags at all — ✓\n",
        "Intro <addition_$>only why</addition_$>",
        "<output_$> \n </output_$><addition_$>blank output</addition_$>",
        "<output_$>never closed, 汉语",
    };
    for (const Provider& provider : providers) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::string(provider.id) + ": " + text);
            serve(provider, text);
            auto [output, addition] = requestChat(translationRequest(provider.model), config);
            // The identifier is read at once, because after the next request back() is a different
            // one.
            const std::string wholeId = tagIdIn(server.requests().back().body);

            Streamed streamed = stream(provider);
            const std::string streamedId = tagIdIn(server.requests().back().body);

            EXPECT_EQ(streamed.error, "");
            EXPECT_EQ(streamed.result.end, StreamedChatResult::End::Complete) << streamed.result.reason;
            // Tags may remain in an answer, as with an addition alone, where the output is the
            // whole reply. The two requests have different identifiers, so both are turned back
            // into "$" before comparing.
            EXPECT_EQ(withoutTagId(streamed.result.output, streamedId), withoutTagId(output, wholeId));
            EXPECT_EQ(withoutTagId(streamed.result.addition, streamedId), withoutTagId(addition, wholeId));
        }
    }
}

TEST_F(StreamedChat, BrokenStreamKeepsWhatArrivedAndSaysWhy) {
    struct Case {
        const char* name;
        const Provider& provider;
        std::string received; // reply text before the break
        bool errorEvent;
        StreamEnding ending;
        std::string reason;
    };
    // The stalled row lasts until this time-out; one second instead of ten keeps it short.
    config.setValue("http_timeout_seconds", "1");
    const std::vector<Case> cases = {
        {"error event", providers[0], brokenOff, true, StreamEnding::Complete,
         "server_error: The server is overloaded."},
        {"error event", providers[1], brokenOff, true, StreamEnding::Complete, "overloaded_error: Overloaded"},
        {"error event", providers[2], brokenOff, true, StreamEnding::Complete, "UNAVAILABLE: The model is overloaded."},
        // The library reads a chunked body that the connection cut short as ended.
        {"connection lost", providers[0], brokenOff, false, StreamEnding::Drop,
         "Connection closed before the answer was complete"},
        {"ended without finishing", providers[1], brokenOff, false, StreamEnding::Complete,
         "Connection closed before the answer was complete"},
        {"silence longer than the time-out", providers[2], brokenOff, false, StreamEnding::Stall,
         "Socket I/O timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.provider.id) + " " + c.name);
        serve(c.provider, "", [&](const std::string& id) {
            // The last argument leaves out the events that finish an answer, so even a connection
            // closed in good order counts as cut.
            std::string bytes = streamOf(c.provider.id, textPieces(withTagId(c.received, id), 5), false);
            // The error event follows the text within the same stream, after the reply has begun
            // with success. It can no longer show as an HTTP error and has to be found among the
            // events.
            if (c.errorEvent) {
                bytes += errorEventOf(c.provider.id);
            }
            return streamedReply(cutInto(bytes, awkwardCuts(bytes), std::chrono::milliseconds(2)), c.ending);
        });

        Streamed streamed = stream(c.provider);

        // Once text has arrived, a break is not thrown: the result comes back as Cut, with the
        // received text and the reason.
        EXPECT_EQ(streamed.error, "");
        EXPECT_EQ(streamed.result.end, StreamedChatResult::End::Cut);
        EXPECT_EQ(streamed.result.reason, c.reason);
        EXPECT_EQ(streamed.result.output, "Dzień dobry");
        EXPECT_EQ(streamed.result.addition, "Polish gre");
    }

    // Before any text, a break is a failure like any other.
    serve(providers[1], "", [](const std::string&) {
        return streamedReply({{streamOf("claude_ai", {}, false) + errorEventOf("claude_ai")}});
    });
    // With no text to keep, the same error event becomes an exception with the same message.
    EXPECT_EQ(stream(providers[1]).error, "overloaded_error: Overloaded");
}

TEST_F(StreamedChat, StopEndsTheRequestWhereverItWaits) {
    GCancellable* cancellable = g_cancellable_new();
    std::thread stopping;
    // The stop comes from another thread, as the callback runs within the request and would
    // otherwise cancel before the read is waiting again.
    const auto stopFromAnotherThread = [&] { stopping = std::thread([&] { g_cancellable_cancel(cancellable); }); };

    // Waiting for the next event: what arrived is kept. The stream goes on after a while, so a stop that did not
    // reach the waiting read would end with the whole answer.
    serve(providers[0], "", [](const std::string& id) {
        // The pause of five seconds is shorter than the ten-second time-out, so neither a time-out
        // nor the end of the stream can be mistaken for the stop.
        return streamedReply({{streamOf("openai", textPieces(withTagId(brokenOff, id), 5), false)},
                              {streamOf("openai", {}), std::chrono::seconds(5)}});
    });
    Streamed midStream = stream(providers[0], stopFromAnotherThread, cancellable);
    // The thread starts only with the first partial. If none came, there is nothing to join, and
    // join on such a thread would throw.
    if (stopping.joinable()) {
        stopping.join();
    }
    EXPECT_EQ(midStream.error, "");
    EXPECT_EQ(midStream.result.end, StreamedChatResult::End::Stopped);
    EXPECT_EQ(midStream.result.output, "Dzień dobry");
    EXPECT_EQ(midStream.result.addition, "Polish gre");

    // Waiting for the head of the reply.
    g_cancellable_reset(cancellable);
    server.setHandler(chatPathOf("google_gemini", "gemini-2.0-flash", true),
                      [](const RecordedRequest&) { return delayedReply(std::chrono::seconds(60)); });
    // The stop waits until the server has the request, so it falls into the wait for the reply and
    // not into the time before sending.
    const std::size_t before = server.requestCount();
    stopping = std::thread([&] {
        server.waitForRequests(before + 1);
        g_cancellable_cancel(cancellable);
    });
    Streamed beforeHead = stream(providers[2], {}, cancellable);
    stopping.join();
    EXPECT_EQ(beforeHead.error, "");
    // A stop is no error even without any text, unlike a stream that breaks before its first text,
    // which throws.
    EXPECT_EQ(beforeHead.result.end, StreamedChatResult::End::Stopped);
    EXPECT_EQ(beforeHead.result.output, "");
    // The thread has been joined by now, so nothing uses the object when it is released.
    g_object_unref(cancellable);
}

TEST_F(StreamedChat, RefusedTemperatureIsLeftOutBeforeTheStreamBegins) {
    for (const Provider& provider : providers) {
        SCOPED_TRACE(provider.id);
        const std::string member =
            std::string(provider.id) == "google_gemini" ? "generationConfig.temperature" : "temperature";
        // The server refuses as long as the temperature is in the body and streams once it is
        // gone, so an answer proves that the member was left out.
        server.setHandler(chatPathOf(provider.id, provider.model, true), [&](const RecordedRequest& request) {
            return bodyHasMember(request.body, member)
                       ? refusalOf(provider.id, "temperature")
                       : streamedText(provider.id, withTagId(wellFormed, tagIdIn(request.body)));
        });
        const std::size_t before = server.requestCount();

        Streamed streamed = stream(provider);

        EXPECT_EQ(streamed.error, "");
        EXPECT_EQ(streamed.result.end, StreamedChatResult::End::Complete);
        EXPECT_EQ(streamed.result.output, "Dzień dobry, Zoë 汉语");
        // One request was refused and one repeated without the temperature. The refusal comes as
        // an ordinary reply, before any event, so no text has been shown that the second try would
        // repeat.
        ASSERT_EQ(server.requestCount(), before + 2);
        const std::string retried = server.requests().back().body;
        EXPECT_FALSE(bodyHasMember(retried, member));
        // The repeated request must still ask for a stream. Gemini has no such member, because its
        // path already says so.
        EXPECT_EQ(bodyHasMember(retried, "stream"), std::string(provider.id) != "google_gemini");
    }
}

TEST_F(StreamedChat, TodaysServicesStreamTheirAnswers) {
    answerLikeTodaysServices(server);
    for (const char* model : {"gpt-5.2", "claude-sonnet-4-6", "gemini-3.5-flash"}) {
        SCOPED_TRACE(model);
        // The provider is guessed from the name alone, so the guess has to be right for the
        // request to reach the matching service.
        config.addModel(model, model, AppConfig::guessProviderFromNames(model, model), "text");

        int partials = 0;
        StreamedChatResult result = requestChatStreamed(translationRequest(model), config,
                                                        [&](std::string_view, std::string_view) { ++partials; });

        EXPECT_EQ(result.end, StreamedChatResult::End::Complete) << result.reason;
        EXPECT_GT(partials, 1);
        EXPECT_EQ(result.output, std::string("Answer of ") + model);
        EXPECT_EQ(result.addition, "Explained by the model");
    }
}

// The compact body each service gets today for the translation above, with its tag identifier.
std::string todaysBody(const std::string& provider, const std::string& model, const std::string& id,
                       const AppConfig& config) {
    // The prompt is composed by the program's own function with the identifier of the request that
    // was sent. The comparison thus covers the JSON around the prompt, not its wording.
    const ChatPrompt prompt =
        composeChatPrompt(translationRequest(model), config.loadRoleTexts("translator"), "0.5", id);
    const std::string system = jsonQuoted(prompt.systemInstruction);
    const std::string user = jsonQuoted(prompt.userContent);
    if (provider == "openai") {
        return R"({"model":")" + model + R"(","temperature":0.5,"messages":[{"role":"system","content":)" + system +
               R"(},{"role":"user","content":)" + user + "}]}";
    }
    if (provider == "claude_ai") {
        return R"({"model":")" + model + R"(","max_tokens":32000,"temperature":0.5,"system":)" + system +
               R"(,"messages":[{"role":"user","content":)" + user + "}]}";
    }
    // The role asks for 0.5, yet 1.0 is expected for this Gemini model.
    return R"({"system_instruction":{"parts":[{"text":)" + system + R"(}]},"contents":[{"parts":[{"text":)" + user +
           R"(}]}],"generationConfig":{"temperature":1.0}})";
}

TEST_F(StreamedChat, TheSettingAndAListenerDecideWhetherTheAnswerIsStreamed) {
    struct Case {
        const char* setting; // stream_answers; "" when never set
        bool listener;       // a partial callback is given
        bool streamed;
    };
    // Without a listener no row streams, whatever its setting. With one, only "false" prevents it:
    // a setting that was never made streams just as "true" does.
    const std::vector<Case> cases = {
        {"false", true, false}, {"false", false, false}, {"", false, false}, {"", true, true}, {"true", true, true}};
    for (const Provider& provider : providers) {
        // Called without a function of its own, serve answers in whichever form the request asks
        // for, so one setup does for all rows.
        serve(provider, wellFormed);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(provider.id) + " setting '" + c.setting + "' listener " +
                         (c.listener ? "yes" : "no"));
            config.setValue("stream_answers", c.setting);
            int partials = 0;
            CommunicationPartialCallback listener;
            if (c.listener) {
                listener = [&partials](AiRole, std::string_view, std::string_view) { ++partials; };
            }

            CommunicationOutcome outcome =
                runCommunication(translationRequest(provider.model), std::chrono::milliseconds(15000), listener);

            ASSERT_EQ(outcome.results.size(), 1u);
            EXPECT_EQ(outcome.results.front().text, "Dzień dobry, Zoë 汉语");
            EXPECT_EQ(outcome.results.front().addition, "Polish greeting.");
            // Partials are reported only for a streamed answer; a whole one arrives as the final
            // result alone.
            EXPECT_EQ(partials > 0, c.streamed);
            const RecordedRequest sent = server.requests().back();
            const bool gemini = std::string(provider.id) == "google_gemini";
            EXPECT_EQ(sent.path, chatPathOf(provider.id, provider.model, c.streamed));
            EXPECT_EQ(sent.query, gemini && c.streamed ? "alt=sse" : "");
            std::string expected = todaysBody(provider.id, provider.model, tagIdIn(sent.body), config);
            if (c.streamed && !gemini) {
                // The member goes in before the closing brace: {"a":1} would become
                // {"a":1,"stream":true}. The comparison below is by bytes, so it has to be the
                // last member.
                expected.insert(expected.size() - 1, R"(,"stream":true)");
            }
            EXPECT_EQ(sent.body, expected);
        }
    }
}

TEST_F(StreamedChat, WorkerReportsEachEndOfAStream) {
    struct Case {
        const char* name;
        std::function<ScriptedReply(const std::string& id)> reply;
        bool stopOnFirstText;
        std::function<void(const CommunicationCallbackData&)> check;
    };
    const Provider& claude = providers[1];
    const std::vector<Case> cases = {
        {"cut off",
         [&](const std::string& id) {
             // All bytes go out in one write with the error event at their end, so text and
             // failure reach the reader close together.
             return streamedReply(
                 {{streamOf(claude.id, textPieces(withTagId(brokenOff, id), 5), false) + errorEventOf(claude.id)}});
         },
         false,
         [](const CommunicationCallbackData& result) {
             EXPECT_TRUE(result.failed);
             EXPECT_TRUE(result.isCut());
             EXPECT_FALSE(result.wasStopped);
             // The text to show joins the received output and the reason with an empty line
             // between them. partialOutput and cutReason hold the two apart for callers that need
             // them singly.
             EXPECT_EQ(result.text, "Dzień dobry\n\n(answer cut off: overloaded_error: Overloaded)");
             EXPECT_EQ(result.partialOutput, "Dzień dobry");
             EXPECT_EQ(result.addition, "Polish gre");
             EXPECT_EQ(result.cutReason, "overloaded_error: Overloaded");
         }},
        {"stopped",
         [&](const std::string& id) {
             // The connection stays open without sending more, so what ends this request is the
             // stop from the listener.
             return streamedReply({{streamOf(claude.id, textPieces(withTagId(brokenOff, id), 5), false)}},
                                  StreamEnding::Stall);
         },
         true,
         [](const CommunicationCallbackData& result) {
             EXPECT_TRUE(result.failed);
             EXPECT_TRUE(result.wasStopped);
             EXPECT_FALSE(result.isCut());
             // For a stopped request the text is only a notice; what had arrived has to be taken
             // from partialOutput and addition.
             EXPECT_EQ(result.text, "Request stopped.");
             EXPECT_EQ(result.partialOutput, "Dzień dobry");
             EXPECT_EQ(result.addition, "Polish gre");
         }},
        {"a server that sends the whole reply instead",
         [](const std::string& id) { return jsonReply(documentOf("claude_ai", withTagId(wellFormed, id))); }, false,
         [](const CommunicationCallbackData& result) {
             // A streamed request answered by a plain JSON document is still a complete answer,
             // read as if no stream had been asked for.
             EXPECT_FALSE(result.failed);
             EXPECT_EQ(result.text, "Dzień dobry, Zoë 汉语");
             EXPECT_EQ(result.addition, "Polish greeting.");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(claude, "", c.reply);
        GCancellable* cancellable = g_cancellable_new();
        // The listener shares ownership of the list and the mutex, so both stay valid for as long
        // as a copy of it exists. The mutex guards the list against a listener running on another
        // thread.
        auto roles = std::make_shared<std::vector<AiRole>>();
        auto mutex = std::make_shared<std::mutex>();
        CommunicationPartialCallback listener = [=, stop = c.stopOnFirstText](AiRole role, std::string_view,
                                                                              std::string_view) {
            std::lock_guard lock(*mutex);
            roles->push_back(role);
            if (stop) {
                // This runs for each partial that still arrives; cancelling an object already
                // cancelled has no further effect.
                g_cancellable_cancel(cancellable);
            }
        };

        CommunicationOutcome outcome =
            runCommunication(translationRequest(claude.model), std::chrono::milliseconds(15000), listener, cancellable);

        ASSERT_EQ(outcome.results.size(), 1u);
        c.check(outcome.results.front());
        std::lock_guard lock(*mutex);
        // The list may be empty, as in the row with the whole reply, so this checks the role of
        // the partials and not that there were any.
        for (AiRole role : *roles) {
            EXPECT_EQ(role, AiRole::Translator);
        }
        g_object_unref(cancellable);
    }

    // Stopping a request that is not streamed reports it stopped too, not as a transport failure.
    config.setValue("stream_answers", "false");
    // The reply is held back for longer than the request may take, so without the stop it would
    // end in a time-out.
    server.setHandler(chatPathOf("openai", "gpt-4.1", false),
                      [](const RecordedRequest&) { return delayedReply(std::chrono::seconds(60)); });
    GCancellable* cancellable = g_cancellable_new();
    const std::size_t before = server.requestCount();
    std::thread stopping([&] {
        // Cancelling waits for the request to reach the server, so that it interrupts a reply
        // being waited for.
        server.waitForRequests(before + 1);
        g_cancellable_cancel(cancellable);
    });
    // A listener is given, but the setting above keeps the request whole, so this covers the stop
    // on the other path.
    CommunicationOutcome stopped = runCommunication(
        translationRequest("gpt-4.1"), std::chrono::milliseconds(15000),
        [](AiRole, std::string_view, std::string_view) {}, cancellable);
    stopping.join();
    ASSERT_EQ(stopped.results.size(), 1u);
    EXPECT_TRUE(stopped.results.front().wasStopped);
    EXPECT_EQ(stopped.results.front().text, "Request stopped.");
    g_object_unref(cancellable);
}

} // namespace
