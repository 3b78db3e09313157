// Speech through the Realtime API over a real WebSocket to the loopback server: the events sent, the WAV file
// written from the audio pieces, and every way a reading can fail, time out or be stopped without a file.
#include "communication/RealtimeSpeech.h"
#include "communication/ModelFamilies.h"
#include "config/AppConfig.h"
#include "support/CommunicationProbe.h"
#include "support/FakeProviderServer.h"
#include "support/JsonCompare.h"
#include "support/TestEnvironment.h"

#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace parlavox_test;

namespace {

// The same text is written out in the "error naming the key" case below, which expects it to be
// replaced by [hidden]; change both together.
const char* const openAIKey = "test-openai-key";
// Also spelled out in the redirect target and in the model_not_found messages further down, so a
// new id has to be changed there too.
const char* const realtimeModel = "gpt-realtime-2.1-mini";

// 0.25 s of 16-bit mono samples at 24 kHz, every byte value present.
std::string pcmSamples() {
    std::string samples;
    // 6000 samples at 24000 a second make 0.25 s and 12000 bytes. The low byte runs through 0 to
    // 255 and, since 7 is odd, so does the high byte; i = 300 gives 44 and 52. Zero bytes among
    // them would expose code that treats the audio as a C string.
    for (int i = 0; i < 6000; ++i) {
        samples.push_back(static_cast<char>(i & 0xff));
        samples.push_back(static_cast<char>((i * 7) & 0xff));
    }
    return samples;
}

// Walks from the last byte to the first, so the last one ends up highest: C0 5D 00 00 becomes
// 0x5DC0, which is 24000. There is no bounds check, so the caller must know that at + size lies
// inside the string; wavFault compares the file size before it calls this.
std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        // Without the cast a byte such as C0 would be negative where char is signed, and its sign
        // bits would overwrite the higher bytes already collected.
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// What is wrong with a WAV file of 16-bit mono 24 kHz samples, or "".
std::string wavFault(const std::string& wav, const std::string& samples) {
    // A plain PCM header takes 44 bytes, so 12000 bytes of samples must give 12044. This comes
    // first because the fixed offsets below are only valid in a file of at least that length.
    if (wav.size() != samples.size() + 44) {
        return "size " + std::to_string(wav.size());
    }
    if (wav.substr(0, 4) != "RIFF" || wav.substr(8, 8) != "WAVEfmt " || wav.substr(36, 4) != "data") {
        return "not a RIFF/WAVE header";
    }
    // The RIFF size leaves out its own tag and size field, the first 8 bytes: 12036 for a file of
    // 12044. The data size at offset 40 counts the samples alone, 12000.
    if (littleEndian(wav, 4, 4) != wav.size() - 8 || littleEndian(wav, 40, 4) != samples.size()) {
        return "sizes in the header";
    }
    // In order: format tag 1 for PCM, one channel, the sample rate, and the bits per sample.
    if (littleEndian(wav, 20, 2) != 1 || littleEndian(wav, 22, 2) != 1 || littleEndian(wav, 24, 4) != 24000 ||
        littleEndian(wav, 34, 2) != 16) {
        return "format in the header";
    }
    // The search starts behind the file's own tag and would find a header that came in with a
    // later audio piece. The samples of pcmSamples cannot set it off, because there an R is never
    // followed by an I.
    if (wav.find("RIFF", 4) != std::string::npos) {
        return "a second RIFF header";
    }
    return wav.substr(44) == samples ? "" : "samples changed";
}

// Each test gets its own server and folder, with the configuration pointing at that server. Tests
// that need another base or key change the configuration after SetUp, and the folder is listed
// afterwards to show whether a reading left anything behind.
class RealtimeSpeech : public testing::Test {
protected:
    void SetUp() override {
        server.pointProvidersHere(config);
        folder = makeTempFolder("parlavox-realtime-");
        // An .mp3 name on purpose: the first test expects the reading to be saved under a .wav
        // name instead.
        config.setValue("tts_audio_file_path", folder + "/talk.mp3");
        config.setValue("http_timeout_seconds", "");
        config.addModel("Realtime", realtimeModel, "openai", "tts");
        config.setValue("openai_api_key", openAIKey);
        // Keeps a key from the developer's environment out of the test that expects none to be
        // found. It is not put back afterwards.
        g_unsetenv("OPENAI_API_KEY");
    }
    void TearDown() override {
        // The silence test sets this to one second; blanking it again keeps that short limit from
        // outlasting the test.
        config.setValue("http_timeout_seconds", "");
        removeTree(folder);
    }

    // The letters outside ASCII and the quotation marks make the first test cover UTF-8 and JSON
    // escaping of the text. The instruction travels in userMessage, and an empty one stands for a
    // reading without special wishes.
    static CommunicationRequestData speech(const std::string& instruction = "") {
        CommunicationRequestData request;
        request.aiRole = AiRole::Speaker;
        request.aiModel = realtimeModel;
        request.ttsVoice = "marin";
        request.userText = "Dzień dobry, \"Zoë\"";
        request.userMessage = instruction;
        return request;
    }

    AppConfig config;
    FakeProviderServer server;
    std::string folder;
};

TEST_F(RealtimeSpeech, EventsFollowTheReferenceAndThePiecesBecomeOneWav) {
    const std::string samples = pcmSamples();
    // Set once, before the loop, so the same script has to answer both readings.
    server.setRealtimeScript({realtimeAudioEvents(samples, 5)});
    // $INSTRUCTIONS is a placeholder that jsonDifference fills with the text of the current case,
    // so one expected document serves both cases.
    const char* const session = R"({"type":"session.update","session":{"type":"realtime",
        "output_modalities":["audio"],"instructions":"$INSTRUCTIONS",
        "audio":{"output":{"format":{"type":"audio/pcm","rate":24000},"voice":"marin"}}}})";
    const char* const item = R"({"type":"conversation.item.create","item":{"type":"message","role":"user",
        "content":[{"type":"input_text","text":"Dzień dobry, \"Zoë\""}]}})";
    // The exact prompt is pinned here; a change of its wording in the program has to be repeated
    // in this string.
    const std::string readAloud = "Read the user's text aloud, word for word, in the language it is written in. Do not "
                                  "answer it, comment on it, translate it or add anything to it.";
    // An empty instruction must leave the prompt as it is, without trailing blank lines; any other
    // is appended after one empty line.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", readAloud},
        {"Whisper, slowly", readAloud + "\n\nWhisper, slowly"},
    };
    for (const auto& [instruction, instructions] : cases) {
        SCOPED_TRACE(instruction);
        // The server's list of events grows over both readings, so this count is where the new
        // ones start: 0 in the first round, 3 in the second.
        const std::size_t before = server.realtimeEvents().size();
        CommunicationOutcome outcome = runCommunication(speech(instruction));
        ASSERT_EQ(outcome.results.size(), 1u);
        ASSERT_FALSE(outcome.results[0].failed) << outcome.results[0].text;
        EXPECT_EQ(outcome.results[0].text, "Audio generated");

        // The WebSocket handshake begins as an ordinary HTTP GET and is recorded among the
        // requests, so the last record belongs to the reading just finished.
        const RecordedRequest handshake = server.requests().back();
        EXPECT_EQ(handshake.method, "GET");
        EXPECT_EQ(handshake.path, "/v1/realtime");
        EXPECT_EQ(handshake.query, std::string("model=") + realtimeModel);
        EXPECT_EQ(handshake.header("Authorization"), std::string("Bearer ") + openAIKey);
        EXPECT_EQ(handshake.header("Upgrade"), "websocket");
        const std::vector<std::string> sent = server.realtimeEvents();
        // Exactly three events, in this order: session, text, then the call for a response. The
        // assertion also protects the indexing below.
        ASSERT_EQ(sent.size(), before + 3);
        EXPECT_EQ(jsonDifference(session, sent[before], {{"$INSTRUCTIONS", instructions}}), "");
        EXPECT_EQ(jsonDifference(item, sent[before + 1]), "");
        EXPECT_EQ(jsonDifference(R"({"type":"response.create"})", sent[before + 2]), "");

        // The configured .mp3 name cannot hold PCM: the file is a WAV.
        const std::string path = outcome.results[0].filePath;
        // The stem is kept and followed by fourteen digits and, if present, a further number. Both
        // rounds use the same configured name, yet must end in different files, as the count after
        // the loop shows.
        EXPECT_TRUE(
            std::regex_match(std::filesystem::path(path).filename().string(), std::regex(R"(talk_\d{14}(_\d+)?\.wav)")))
            << path;
        EXPECT_EQ(wavFault(readFile(path), samples), "");
        // soxi reads the header independently of wavFault, so the sox tools must be installed. At
        // two bytes a sample, the 12000 bytes have to be reported as 6000 samples.
        EXPECT_EQ(commandOutput("soxi -r " + path), "24000");
        EXPECT_EQ(commandOutput("soxi -s " + path), std::to_string(samples.size() / 2));
        EXPECT_EQ(commandOutput("soxi -c " + path), "1");
    }
    // One file for each of the two cases; a third entry would be a leftover.
    EXPECT_EQ(entriesOf(folder).size(), 2u) << "stray or temporary files";
    // Waited for rather than checked at once, as the server may notice the closing only after the
    // result has been delivered.
    EXPECT_TRUE(iterateUntil([this] { return server.openRealtimeSockets() == 0; }));
}

TEST_F(RealtimeSpeech, FailuresGiveTheServicesMessageAndLeaveNoFile) {
    const std::string samples = pcmSamples();
    // The audio events without their closing one. Failures built on this arrive when sound has
    // already been received, which is when a partly written file could be left over.
    std::vector<std::string> cutShort = realtimeAudioEvents(samples, 4);
    cutShort.pop_back();
    // Works on a copy, so cutShort stays unchanged for the next case and for the one that uses it
    // as it is.
    auto withEnding = [&](const std::string& ending) {
        std::vector<std::string> events = cutShort;
        events.push_back(ending);
        return events;
    };
    struct Case {
        const char* name;
        std::vector<std::string> events;
        std::string message;
    };
    // The cases fix which text wins: the service's own message if there is one, otherwise a
    // sentence made from the status and, in brackets, the code and type or the reason. Code oops
    // with type server_error thus reads "(oops, server_error)". Two more cases cover a completed
    // reply without audio and a connection that ends early.
    const std::vector<Case> cases = {
        {"error event",
         {realtimeErrorEvent("Invalid value: 'fable'. Supported values are: 'alloy', 'marin'.")},
         "Invalid value: 'fable'. Supported values are: 'alloy', 'marin'."},
        {"error event after audio", withEnding(realtimeErrorEvent("Rate limit reached")), "Rate limit reached"},
        {"failed with the service's message",
         withEnding(realtimeDoneEvent(
             "failed", R"({"type":"failed","error":{"type":"server_error","message":"The server had an error."}})")),
         "The server had an error."},
        {"failed with only a code",
         withEnding(realtimeDoneEvent("failed", R"({"type":"failed","error":{"type":"server_error","code":"oops"}})")),
         "The service ended the speech with status failed (oops, server_error)."},
        {"cancelled", withEnding(realtimeDoneEvent("cancelled", R"({"type":"cancelled","reason":"turn_detected"})")),
         "The service ended the speech with status cancelled (turn_detected)."},
        {"incomplete",
         withEnding(realtimeDoneEvent("incomplete", R"({"type":"incomplete","reason":"content_filter"})")),
         "The service ended the speech with status incomplete (content_filter)."},
        {"completed without audio", {realtimeDoneEvent("completed")}, "The service sent an empty reply."},
        {"closed before response.done", cutShort, "Connection closed before the speech was complete"},
        {"error naming the key",
         {realtimeErrorEvent("Incorrect API key provided: test-openai-key.")},
         "Incorrect API key provided: [hidden]."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This script lacks the true that the silence and stop tests add, so the server does not
        // hold the socket open after the last event; the "closed before response.done" case
        // depends on that.
        server.setRealtimeScript({c.events});
        CommunicationOutcome outcome = runCommunication(speech());
        ASSERT_EQ(outcome.results.size(), 1u);
        EXPECT_TRUE(outcome.results[0].failed);
        EXPECT_EQ(outcome.results[0].text, c.message);
        EXPECT_EQ(outcome.results[0].filePath, "");
        // Looked at after each case, so that a stray file is reported under the case that left it.
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{}) << "a file was left behind";
    }
}

TEST_F(RealtimeSpeech, RefusedConnectionsAndMissingKeysSendNothing) {
    // Only a local server may go without a key.
    config.setValue("openai_api_key", "");
    // The fixture's own server is local, so the base has to move to a host that is not. Names
    // under .invalid never resolve, and the message expected below shows that the missing key is
    // noticed before any connection is tried.
    pointProvidersAt(config, "https://parlavox-test.invalid");
    CommunicationOutcome noKey = runCommunication(speech());
    ASSERT_EQ(noKey.results.size(), 1u);
    EXPECT_EQ(noKey.results[0].text, "OpenAI API key not found.");

    // Refused: a port where a server listened a moment ago. The transport's own message, without the key.
    std::string deadUrl;
    {
        // The inner block ends the server's life and frees its port, while the copied URL outlives
        // it.
        FakeProviderServer gone;
        deadUrl = gone.url();
    }
    pointProvidersAt(config, deadUrl);
    // Blanked above, so it is set again; the exact message expected below then proves that the key
    // does not show up in it.
    config.setValue("openai_api_key", "sk-secret-key");
    CommunicationOutcome refused = runCommunication(speech());
    ASSERT_EQ(refused.results.size(), 1u);
    EXPECT_TRUE(refused.results[0].failed);
    EXPECT_EQ(refused.results[0].text, "Could not connect to 127.0.0.1: Connection refused");
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{});
    // Both readings were pointed elsewhere, so the fixture's server must not have heard from
    // either.
    EXPECT_EQ(server.requestCount(), 0u);
}

// A handshake that is redirected is not followed, so the key goes nowhere else, and fails naming where it pointed;
// a model the service does not know (a handshake 404, or model_not_found in an event) gives the one line that
// names it, as every other request does.
TEST_F(RealtimeSpeech, RedirectsAreNotFollowedAndUnknownModelsGiveTheOneLine) {
    config.setValue("openai_api_key", "sk-secret-key");
    FakeProviderServer elsewhere;
    // Leaves host and port, the form in which the failure message names the target.
    const std::string elsewhereHost = elsewhere.url().substr(std::string("http://").size());
    for (const unsigned status : {301u, 302u, 303u, 307u, 308u}) {
        SCOPED_TRACE(status);
        // The handler refers to the loop's status, so it is set anew in every round and must only
        // be asked within that round.
        server.setHandler("/moved/v1/realtime", [&](const RecordedRequest&) {
            return redirectReply(status, elsewhere.url() + "/v1/realtime?model=gpt-realtime-2.1-mini");
        });
        // The program appends /v1/realtime to the base, path included, which leads to the handler
        // set above.
        pointProvidersAt(config, server.url() + "/moved");
        CommunicationOutcome outcome = runCommunication(speech());
        ASSERT_EQ(outcome.results.size(), 1u);
        EXPECT_TRUE(outcome.results[0].failed);
        EXPECT_EQ(outcome.results[0].text, "HTTP Error " + std::to_string(status) +
                                               ": the service redirected the request to " + elsewhereHost +
                                               "; redirects are not followed.");
        // This count is never reset, so a zero here covers the earlier rounds as well.
        EXPECT_EQ(elsewhere.requestCount(), 0u) << "the redirect was followed";
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{});
    }

    // The same refusal is given in three ways: as the body of a 404 to the handshake, as an error
    // event, and inside a failed response.done. Each has to fill unavailableModel with the model's
    // id.
    const std::string notFound =
        R"({"error":{"message":"The model `gpt-realtime-2.1-mini` does not exist or you do not have access to it.",)"
        R"("type":"invalid_request_error","param":null,"code":"model_not_found"}})";
    server.setHandler("/gone/v1/realtime", [&](const RecordedRequest&) { return jsonReply(notFound, 404); });
    pointProvidersAt(config, server.url() + "/gone");
    CommunicationOutcome handshake = runCommunication(speech());
    ASSERT_EQ(handshake.results.size(), 1u);
    EXPECT_EQ(handshake.results[0].unavailableModel, realtimeModel) << handshake.results[0].text;

    // Back to the plain base, where the handshake succeeds and the scripted events are played.
    pointProvidersAt(config, server.url());
    const std::string errorEvent =
        R"({"type":"error","event_id":"event_5","error":{"type":"invalid_request_error","code":"model_not_found",)"
        R"("message":"The model `gpt-realtime-2.1-mini` does not exist or you do not have access to it.",)"
        R"("param":null,"event_id":null}})";
    const std::string failedDone = realtimeDoneEvent(
        "failed", R"({"type":"failed","error":{"type":"invalid_request_error","code":"model_not_found",)"
                  R"("message":"The model `gpt-realtime-2.1-mini` does not exist or you do not have access to it."}})");
    for (const std::string& event : {errorEvent, failedDone}) {
        SCOPED_TRACE(event);
        server.setRealtimeScript({{event}});
        CommunicationOutcome outcome = runCommunication(speech());
        ASSERT_EQ(outcome.results.size(), 1u);
        EXPECT_TRUE(outcome.results[0].failed);
        EXPECT_EQ(outcome.results[0].unavailableModel, realtimeModel) << outcome.results[0].text;
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{});
    }
    // Covers all requests this server recorded during the test, whichever base they were sent to.
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.path.find("sk-secret-key"), std::string::npos);
    }
}

TEST_F(RealtimeSpeech, SilenceTimesOutWithoutAFile) {
    // Short enough to keep the test quick; the service then stays silent until this limit is
    // reached.
    config.setValue("http_timeout_seconds", "1");
    // One piece of audio, and then true keeps the socket open with nothing more to come. Only the
    // time limit can end this reading, and it does so with sound already received.
    server.setRealtimeScript({{realtimeAudioEvents(pcmSamples(), 2).front()}, true});
    CommunicationOutcome outcome = runCommunication(speech());
    ASSERT_EQ(outcome.results.size(), 1u);
    EXPECT_TRUE(outcome.results[0].failed);
    // The wording comes from GLib's socket layer.
    EXPECT_EQ(outcome.results[0].text, "Socket I/O timed out");
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{});
    // The server would keep the socket open, so the count reaches zero only if the program closes
    // its end.
    EXPECT_TRUE(iterateUntil([this] { return server.openRealtimeSockets() == 0; }));
}

TEST_F(RealtimeSpeech, StopEndsTheSocketAtOnceWithoutAFile) {
    server.setRealtimeScript({{realtimeAudioEvents(pcmSamples(), 2).front()}, true});
    GCancellable* cancellable = g_cancellable_new();
    // A second thread is needed because runCommunication holds this one until the reading has
    // ended. Three events from the program mean that session, text and response.create have all
    // arrived.
    std::thread stopper([this, cancellable] {
        // Stopped once the reading is under way and the service has fallen silent.
        server.waitForRealtimeEvents(3);
        g_cancellable_cancel(cancellable);
    });
    CommunicationOutcome outcome = runCommunication(speech(), std::chrono::milliseconds(15000), {}, cancellable);
    // The thread uses the cancellable, so it must have finished before the last reference is given
    // up.
    stopper.join();
    g_object_unref(cancellable);
    ASSERT_EQ(outcome.results.size(), 1u);
    // A stop has its own flag, so the interface can tell it from a failure.
    EXPECT_TRUE(outcome.results[0].wasStopped);
    EXPECT_EQ(outcome.results[0].text, "Request stopped.");
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{});
    EXPECT_TRUE(iterateUntil([this] { return server.openRealtimeSockets() == 0; }));
}

TEST(RealtimeSpeechModels, ChosenByTheModelIdAndReachedAtTheRealtimeAddress) {
    // Both the id and the provider count: a fitting id is refused for Gemini but accepted when the
    // provider is not known, and an ordinary speech model of OpenAI does not qualify.
    EXPECT_TRUE(isRealtimeSpeechModel("gpt-realtime-2.1-mini", Provider::OpenAI));
    EXPECT_TRUE(isRealtimeSpeechModel("gpt-realtime", std::nullopt));
    EXPECT_FALSE(isRealtimeSpeechModel("gpt-4o-mini-tts", Provider::OpenAI));
    EXPECT_FALSE(isRealtimeSpeechModel("gpt-realtime-voice", Provider::Gemini));
    // https turns into wss and http into ws, whatever the case of the scheme, and a path in the
    // base is kept. The model id is percent-encoded: "a b&c" becomes a%20b%26c, since a bare &
    // would end the parameter after "a b".
    const std::vector<std::tuple<std::string, std::string, std::string>> addresses = {
        {"https://api.openai.com", "gpt-realtime", "wss://api.openai.com/v1/realtime?model=gpt-realtime"},
        {"http://127.0.0.1:8080", "gpt-realtime-mini", "ws://127.0.0.1:8080/v1/realtime?model=gpt-realtime-mini"},
        {"HTTP://192.168.1.5/proxy", "a b&c", "ws://192.168.1.5/proxy/v1/realtime?model=a%20b%26c"},
    };
    for (const auto& [base, model, url] : addresses) {
        EXPECT_EQ(makeRealtimeUrl(base, model), url);
    }
}

} // namespace
