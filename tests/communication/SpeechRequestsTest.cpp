// Speech requests over real HTTP to a loopback server: the bodies, the input limit, the audio files written
// from the replies and the messages of every failure.
#include "communication/RefusedMembers.h"
#include "communication/SpeechRequest.h"
#include "config/AppConfig.h"
#include "support/CommunicationProbe.h"
#include "support/FakeProviderServer.h"
#include "support/JsonCompare.h"
#include "support/TestEnvironment.h"

#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

const char* const openAIKey = "test-openai-key";
const char* const geminiKey = "test-gemini-key";
const char* const geminiModel = "gemini-2.5-flash-preview-tts";
const char* const geminiPath = "/v1beta/models/gemini-2.5-flash-preview-tts:generateContent";

// Encoded audio as a service sends it: any bytes, NUL included.
const std::string audioBytes = std::string("RIFF\0\x10\0\0WAVEfmt \xff\xfe", 18) + repeated("\x01\x80", 500);

// The OpenAI route gets the audio as the raw body of the reply, whereas Gemini audio travels as
// base64 inside JSON. The NUL and non-UTF-8 bytes in the body would show any treatment of it as
// text.
ScriptedReply audioReply() {
    ScriptedReply reply;
    reply.contentType = "audio/wav";
    reply.body = audioBytes;
    return reply;
}

// 0.1 s of 16-bit samples, every byte value present.
std::string pcmSamples() {
    std::string samples;
    // Each round adds two bytes, so 4800 rounds make 9600 bytes. Round 300, for example, adds 0x2c
    // (300 & 0xff) and 0x34 (2100 & 0xff).
    for (int i = 0; i < 4800; ++i) {
        samples.push_back(static_cast<char>(i & 0xff));
        samples.push_back(static_cast<char>((i * 7) & 0xff));
    }
    return samples;
}

// The base64 text is taken as given and only quoted for JSON, so a test can pass a damaged one.
// The line break within the literal falls between two JSON members, where white space is allowed.
std::string geminiAudioReply(const std::string& base64) {
    return R"({"candidates":[{"content":{"role":"model","parts":[{"inlineData":{"mimeType":"audio/L16;codec=pcm;rate=24000",
        "data":)" +
           jsonQuoted(base64) + "}}]}}]}";
}

// Tests call the request functions with this config or go through runCommunication, which is not
// handed it. The latter therefore depend on settings made here reaching the worker as well.
class SpeechRequests : public testing::Test {
protected:
    void SetUp() override {
        server.pointProvidersHere(config);
        folder = makeTempFolder("parlavox-speech-");
        // The configured path supplies more than a folder: its stem starts the name of each saved
        // file, and its extension decides the format asked of OpenAI. Tests about names and
        // formats set it anew.
        config.setValue("tts_audio_file_path", folder + "/talk.wav");
        config.addModel("TTS", "tts-1", "openai", "tts");
        config.addModel("TTS HD", "tts-1-hd", "openai", "tts");
        config.addModel("Mini TTS", "gpt-4o-mini-tts", "openai", "tts");
        config.addModel("Gemini TTS", geminiModel, "google_gemini", "tts");
        // The space and the question mark in this id cannot stand in a request path as they are;
        // the failure test uses it to show that such a model is turned down before anything is
        // sent.
        config.addModel("Odd", "gemini tts?alt", "google_gemini", "tts");
        config.addModel("Claude", "claude-sonnet-4", "claude_ai", "text");
        config.setValue("openai_api_key", openAIKey);
        config.setValue("gemini_api_key", geminiKey);
        // Keys must come from the config set above, not from the environment the tests happen to
        // run in. The removal holds for the whole process and is not undone in TearDown.
        g_unsetenv("OPENAI_API_KEY");
        g_unsetenv("GEMINI_API_KEY");
    }
    void TearDown() override { removeTree(folder); }

    // The instruction travels in userMessage and the text to speak in userText. The voice "Kore"
    // is chosen only for geminiModel itself; any other id, another Gemini one included, gets
    // "alloy". The non-ASCII letters make the body comparisons cover the encoding too.
    static CommunicationRequestData speech(const std::string& model, const std::string& instruction = "") {
        CommunicationRequestData request;
        request.aiRole = AiRole::Speaker;
        request.aiModel = model;
        request.ttsVoice = model == geminiModel ? "Kore" : "alloy";
        request.userText = "Dzień dobry, Zoë";
        request.userMessage = instruction;
        return request;
    }

    AppConfig config;
    FakeProviderServer server;
    std::string folder;
};

// The configured extension is compared at three places: the response_format in the body, the
// extension of the saved file and the bytes in it.
TEST_F(SpeechRequests, OpenAIBodyAndTheAudioWrittenUnchanged) {
    struct Case {
        const char* name;
        CommunicationRequestData request;
        const char* configuredName;
        const char* body; // "$TEXT" stands for the text to speak
        const char* extension;
    };
    // An extension that is not used as a format falls back to mp3, in the body and in the file
    // name alike: talk.ogg asks for "mp3" and is saved as .mp3. For tts-1 and tts-1-hd the
    // instruction is dropped without an error.
    const std::vector<Case> cases = {
        {"tts-1-hd takes no instruction", speech("tts-1-hd", "Whisper"), "talk.wav",
         R"({"model":"tts-1-hd","voice":"alloy","input":"$TEXT","response_format":"wav"})", ".wav"},
        {"tts-1 takes no instruction", speech("tts-1", "Whisper"), "talk.flac",
         R"({"model":"tts-1","voice":"alloy","input":"$TEXT","response_format":"flac"})", ".flac"},
        {"newer model with an instruction", speech("gpt-4o-mini-tts", "Whisper"), "talk.wav",
         R"({"model":"gpt-4o-mini-tts","voice":"alloy","input":"$TEXT","response_format":"wav",
             "instructions":"Whisper"})",
         ".wav"},
        {"newer model without an instruction", speech("gpt-4o-mini-tts"), "talk.ogg",
         R"({"model":"gpt-4o-mini-tts","voice":"alloy","input":"$TEXT","response_format":"mp3"})", ".mp3"},
    };
    server.setHandler("/v1/audio/speech", [](const RecordedRequest&) { return audioReply(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config.setValue("tts_audio_file_path", folder + "/" + c.configuredName);
        const std::size_t before = server.requestCount();
        const std::string path = requestOpenAISpeech(c.request, config);
        // This has to be an ASSERT: had nothing been sent, back() below would read the request of
        // the row before, or an empty list in the first row.
        ASSERT_EQ(server.requestCount(), before + 1);
        const RecordedRequest sent = server.requests().back();
        EXPECT_EQ(sent.path, "/v1/audio/speech");
        EXPECT_EQ(sent.header("Authorization"), std::string("Bearer ") + openAIKey);
        // The comparison is by JSON content, with $TEXT replaced by the spoken text in the
        // expected body; an empty string means no difference.
        EXPECT_EQ(jsonDifference(c.body, sent.body, {{"$TEXT", c.request.userText}}), "");
        EXPECT_EQ(std::filesystem::path(path).parent_path().string(), folder);
        // The number after the 14 digits is optional, for instance talk_20250102030405_1.wav,
        // because a file whose name is already taken must not be overwritten.
        EXPECT_TRUE(std::regex_match(std::filesystem::path(path).filename().string(),
                                     std::regex(std::string(R"(talk_\d{14}(_\d+)?)") + c.extension)))
            << path;
        EXPECT_EQ(readFile(path), audioBytes);
    }
}

TEST_F(SpeechRequests, GeminiBodyAndTheSamplesWrittenAsWav) {
    const std::string samples = pcmSamples();
    // The handler holds samples by reference, so samples has to live until the last request of
    // this test.
    server.setHandler(geminiPath,
                      [&](const RecordedRequest&) { return jsonReply(geminiAudioReply(encodedBase64(samples))); });
    const char* const body = R"({"model":"gemini-2.5-flash-preview-tts","contents":[{"parts":[{"text":"$SPOKEN"}]}],
        "generationConfig":{"responseModalities":["AUDIO"],
        "speechConfig":{"voiceConfig":{"prebuiltVoiceConfig":{"voiceName":"Kore"}}}}})";
    // Gemini gets the instruction within the text itself, put before it with a colon and a space.
    // Without an instruction the text goes out bare, with no leading colon.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Dzień dobry, Zoë"},
        {"Say cheerfully", "Say cheerfully: Dzień dobry, Zoë"},
    };
    for (const auto& [instruction, spoken] : cases) {
        SCOPED_TRACE(instruction);
        const std::string path = requestGeminiSpeech(speech(geminiModel, instruction), config);
        const RecordedRequest sent = server.requests().back();
        EXPECT_EQ(sent.query, "") << "no key in the address";
        EXPECT_EQ(sent.header("x-goog-api-key"), geminiKey);
        EXPECT_EQ(jsonDifference(body, sent.body, {{"$SPOKEN", spoken}}), "");
        EXPECT_TRUE(
            std::regex_match(std::filesystem::path(path).filename().string(), std::regex(R"(talk_\d{14}(_\d+)?\.wav)")))
            << path;
        EXPECT_EQ(readFile(path).substr(0, 4), "RIFF");
        // The saved file is a 44-byte WAV header followed by the decoded samples. A file shorter
        // than the header would make substr throw.
        EXPECT_EQ(readFile(path).substr(44), samples);
    }
    // Both rounds write to one folder within a short time, so their names may share the same 14
    // digits. Two entries prove that the second file got a name of its own.
    EXPECT_EQ(entriesOf(folder).size(), 2u) << "the second file replaced the first, or stray files";
}

TEST_F(SpeechRequests, OpenAIInputLimitComesBeforeTheKey) {
    server.setFallbackReply(audioReply());
    CommunicationRequestData request = speech("gpt-4o-mini-tts");
    // The limit counts characters, not bytes: this letter takes two bytes in UTF-8, so the 4096
    // accepted here are 8192 bytes long.
    request.userText = repeated("ą", 4096);
    requestOpenAISpeech(request, config);
    EXPECT_EQ(server.requestCount(), 1u);

    request.userText = repeated("ą", 4097);
    config.setValue("openai_api_key", "");
    EXPECT_EQ(thrownMessage([&] { requestOpenAISpeech(request, config); }),
              "Input text cannot exceed 4096 characters.");
    // The count is still that of the first request, so the text with 4097 characters was refused
    // without being sent.
    EXPECT_EQ(server.requestCount(), 1u);
}

// Each row runs through runCommunication, which turns the exception of the request functions into
// a result with failed set and the message as its text.
TEST_F(SpeechRequests, FailuresReportTheirMessageAndLeaveNoAudioFile) {
    struct Case {
        const char* name;
        CommunicationRequestData request;
        // Runs after the config has been put back to a working state, so a row states only what it
        // breaks.
        std::function<void(AppConfig&)> arrange;
        ScriptedReply reply;
        std::string message;
        bool sent;
    };
    auto none = [](AppConfig&) {};
    // The rows without a key name a host under .invalid, a domain reserved so that it never
    // resolves; a request let through by mistake would reach nobody. The damaged base64 row
    // changes character 100 of 12800 (9600 bytes encoded), so a decoder that stops at the first
    // padding would return a short piece of audio instead of failing.
    const std::vector<Case> cases = {
        // (a local server needs no key)
        {"no OpenAI key", speech("tts-1"),
         [](AppConfig& c) { c.setValue("openai_api_key", ""), pointProvidersAt(c, "https://parlavox-test.invalid"); },
         jsonReply("{}"), "OpenAI API key not found.", false},
        {"OpenAI HTTP error", speech("tts-1"), none, jsonReply(R"({"error":{"message":"bad voice"}})", 400),
         R"(HTTP Error 400: {"error":{"message":"bad voice"}})", true},
        {"no Gemini key", speech(geminiModel),
         [](AppConfig& c) { c.setValue("gemini_api_key", ""), pointProvidersAt(c, "https://parlavox-test.invalid"); },
         jsonReply("{}"), "Gemini API key not found.", false},
        {"Gemini model id unfit for an address", speech("gemini tts?alt"), none, jsonReply("{}"),
         "Configuration error or API key missing.", false},
        {"Gemini error document", speech(geminiModel), none,
         jsonReply(R"({"error":{"code":400,"message":"Voice not found","status":"INVALID_ARGUMENT"}})"),
         "Voice not found", true},
        {"Gemini answered in text", speech(geminiModel), none,
         jsonReply(R"({"candidates":[{"content":{"parts":[{"text":"no"}]}}]})"),
         "Failed to parse audio data from Gemini response.", true},
        {"Gemini reply not JSON", speech(geminiModel), none, jsonReply("<html>busy</html>"),
         "Failed to parse audio data from Gemini response.", true},
        {"Gemini bad base64", speech(geminiModel), none, jsonReply(geminiAudioReply("AAAA*AAA")),
         "Failed to decode base64 audio data.", true},
        {"Gemini long base64 with padding inside", speech(geminiModel), none,
         jsonReply(geminiAudioReply(encodedBase64(pcmSamples()).replace(100, 1, "="))),
         "Failed to decode base64 audio data.", true},
        {"Gemini HTTP error", speech(geminiModel), none, jsonReply("oops", 500), "HTTP Error 500: oops", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Address and keys are restored before arrange runs. In the opposite order the change
        // would be undone, and without the restoring, the emptied key and unreachable host of one
        // row would carry over to the next.
        server.pointProvidersHere(config);
        config.setValue("openai_api_key", openAIKey);
        config.setValue("gemini_api_key", geminiKey);
        c.arrange(config);
        server.setFallbackReply(c.reply);
        const std::size_t before = server.requestCount();
        CommunicationOutcome outcome = runCommunication(c.request);
        ASSERT_EQ(outcome.results.size(), 1u);
        EXPECT_EQ(outcome.results[0].text, c.message);
        EXPECT_TRUE(outcome.results[0].failed);
        EXPECT_EQ(outcome.results[0].filePath, "");
        // A missing key or an unfit model id has to stop the request before the network, while the
        // other rows fail only on what the server answered.
        EXPECT_EQ(server.requestCount(), before + (c.sent ? 1 : 0));
        // The folder is shared by all rows, so it must be empty after each one; a file from any
        // earlier row would show here too.
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{}) << "a file was left behind";
    }
}

TEST_F(SpeechRequests, FileThatCannotBeCreatedNamesThePath) {
    // Nobody, not even root, can create files in a process folder of /proc.
    config.setValue("tts_audio_file_path", "/proc/self/talk.mp3");
    // The service answers properly in both halves, so the failure can only come from writing the
    // file.
    server.queueReply(audioReply());
    const std::string openAIMessage = thrownMessage([&] { requestOpenAISpeech(speech("tts-1"), config); });
    // This pattern allows no number after the 14 digits: the message must name the first path
    // tried, not a numbered one.
    EXPECT_TRUE(std::regex_match(openAIMessage,
                                 std::regex(R"(Failed to open audio file for writing: /proc/self/talk_\d{14}\.mp3)")))
        << openAIMessage;
    server.queueReply(jsonReply(geminiAudioReply(encodedBase64(pcmSamples()))));
    const std::string geminiMessage = thrownMessage([&] { requestGeminiSpeech(speech(geminiModel), config); });
    // The configured name ends in .mp3, yet the path has .wav, since Gemini samples are saved as
    // WAV whatever extension is configured.
    EXPECT_TRUE(std::regex_match(geminiMessage,
                                 std::regex(R"(Failed to open audio file for writing: /proc/self/talk_\d{14}\.wav)")))
        << geminiMessage;
}

TEST_F(SpeechRequests, WorkerChoosesTheServiceByProvider) {
    server.setHandler(geminiPath,
                      [](const RecordedRequest&) { return jsonReply(geminiAudioReply(encodedBase64(pcmSamples()))); });
    CommunicationOutcome gemini = runCommunication(speech(geminiModel));
    ASSERT_EQ(gemini.results.size(), 1u);
    EXPECT_EQ(gemini.results[0].aiRole, AiRole::Speaker);
    EXPECT_EQ(gemini.results[0].text, "Audio generated");
    EXPECT_EQ(gemini.results[0].addition, "");
    // The worker hands back only the path of the audio; the text of a successful result is a fixed
    // notice. The samples are therefore checked in the file.
    EXPECT_EQ(readFile(gemini.results[0].filePath).substr(44), pcmSamples());

    // A model of another provider goes the OpenAI way and fails there.
    server.queueReply(jsonReply(R"({"error":"no such model"})", 404));
    // No handler is set for the speech path in this test, so the queued 404 answers this request.
    CommunicationOutcome claude = runCommunication(speech("claude-sonnet-4"));
    ASSERT_EQ(claude.results.size(), 1u);
    EXPECT_EQ(claude.results[0].text, R"(HTTP Error 404: {"error":"no such model"})");
    EXPECT_TRUE(claude.results[0].failed);
    EXPECT_EQ(server.requests().back().path, "/v1/audio/speech");
}

// Gemini 3.8 speech comes as a whole WAV file, older models' as bare samples: each is saved as one WAV file with
// one header, which soxi reads with the rate, channels and length of the audio sent.
TEST_F(SpeechRequests, GeminiAudioIsSavedAsItsTypeSays) {
    const std::string model = "gemini-3.8-flash-tts";
    // SetUp does not register this model, and the provider given here is what sends it the Gemini
    // way.
    config.addModel("Gemini 3.8 TTS", model, "google_gemini", "tts");
    const std::string fixtures = makeTempFolder("parlavox-speech-fixture-");
    // A quarter of a second at 24000 samples per second is 6000 samples, the length expected for
    // this file further down. Any output of the command counts as a failure.
    ASSERT_EQ(commandOutput("sox -n -r 24000 -c 1 -b 16 " + fixtures + "/made.wav synth 0.25 sine 440"), "");
    // The bytes are kept in memory, so the fixture folder can go before the first request. It is
    // apart from the folder for saved audio, whose contents are checked below.
    const std::string wavFile = readFile(fixtures + "/made.wav");
    removeTree(fixtures);
    ASSERT_TRUE(wavFile.starts_with("RIFF")) << "sox made no WAV file";
    const std::string samples = pcmSamples(); // 9600 bytes: 4800 mono samples, 2400 stereo ones

    struct Case {
        const char* mimeType;
        std::string audio;
        const char* rate; // as soxi reads the file
        const char* channels;
        const char* samplesPerChannel;
    };
    // Type names and parameter names are read without regard to case. A missing rate counts as
    // 24000 and missing channels as 1. In the stereo row, 9600 bytes at two bytes a sample and two
    // channels make 2400 samples per channel.
    const std::vector<Case> saved = {
        {"audio/wav", wavFile, "24000", "1", "6000"},
        {"AUDIO/X-WAV", wavFile, "24000", "1", "6000"},
        {"audio/l16; rate=24000", samples, "24000", "1", "4800"},
        {"audio/L16;codec=pcm;rate=24000", samples, "24000", "1", "4800"},
        {"audio/PCM; channels=2; Rate=16000", samples, "16000", "2", "2400"},
        {"audio/l16", samples, "24000", "1", "4800"},
    };
    for (const Case& c : saved) {
        SCOPED_TRACE(c.mimeType);
        // The handler refers to the current row and is replaced in the next round, before another
        // request is made.
        server.setHandler("/v1beta/models/" + model + ":generateContent",
                          [&](const RecordedRequest&) { return geminiSpeechReply(c.mimeType, c.audio); });
        const std::string path = requestGeminiSpeech(speech(model), config);
        ASSERT_TRUE(path.ends_with(".wav")) << path;
        const std::string bytes = readFile(path);
        // The search starts at 1 to pass over the header that belongs at the start. A WAV file
        // wrapped in another header would have its own "RIFF" further in.
        EXPECT_EQ(bytes.find("RIFF", 1), std::string::npos) << "a second header";
        // A whole WAV file must be saved byte for byte, whereas bare samples are expected behind a
        // header of 44 bytes.
        if (c.audio == wavFile) {
            EXPECT_EQ(bytes, wavFile);
        } else {
            EXPECT_EQ(bytes.substr(44), samples);
        }
        EXPECT_EQ(commandOutput("soxi -r " + path), c.rate);
        EXPECT_EQ(commandOutput("soxi -c " + path), c.channels);
        EXPECT_EQ(commandOutput("soxi -s " + path), c.samplesPerChannel);
        // Each file is removed because the refusals below expect the folder to be empty.
        std::filesystem::remove(path);
    }

    // The type in the message is quoted as it was sent, with "(none)" for an empty one. A rate
    // that is no number and a channel count of 0 are refused rather than replaced by the defaults,
    // which stand in only for missing values. In the last row the label is right but the bytes are
    // bare samples. The fields for soxi are unused here.
    const std::vector<std::pair<Case, std::string>> refused = {
        {{"audio/mpeg", "ID3\x04 frames", "", "", ""}, "Gemini sent audio of a type that cannot be saved: audio/mpeg"},
        {{"audio/l16; rate=fast", samples, "", "", ""},
         "Gemini sent audio of a type that cannot be saved: audio/l16; rate=fast"},
        {{"audio/pcm;channels=0", samples, "", "", ""},
         "Gemini sent audio of a type that cannot be saved: audio/pcm;channels=0"},
        {{"", samples, "", "", ""}, "Gemini sent audio of a type that cannot be saved: (none)"},
        {{"audio/wav", samples, "", "", ""}, "Gemini sent audio labelled audio/wav that is not a WAV file."},
    };
    for (const auto& [c, message] : refused) {
        SCOPED_TRACE(c.mimeType);
        server.setHandler("/v1beta/models/" + model + ":generateContent",
                          [&](const RecordedRequest&) { return geminiSpeechReply(c.mimeType, c.audio); });
        EXPECT_EQ(thrownMessage([&] { requestGeminiSpeech(speech(model), config); }), message);
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{}) << "a file was left behind";
    }
}

// Without its response_format the speech would come in another format than its file name says: a refusal of it
// fails and names it, and it is sent even when an earlier refusal was remembered for the model.
TEST_F(SpeechRequests, RefusedResponseFormatFailsAndIsNeverLeftOut) {
    // The server would send audio as soon as response_format was missing, so leaving it out would
    // turn the expected failure into a success.
    server.setHandler("/v1/audio/speech", [](const RecordedRequest& request) {
        return bodyHasMember(request.body, "response_format") ? refusalOf("openai", "response_format") : audioReply();
    });
    for (const bool remembered : {false, true}) {
        SCOPED_TRACE(remembered ? "refusal remembered" : "first refusal");
        if (remembered) {
            // Sets up what an earlier refusal would leave behind. The request must ignore that
            // memory for this member and send it all the same.
            rememberRefusedMember("gpt-4o-mini-tts", "response_format");
        }
        const std::size_t before = server.requestCount();
        CommunicationOutcome outcome = runCommunication(speech("gpt-4o-mini-tts"));
        ASSERT_EQ(outcome.results.size(), 1u);
        EXPECT_TRUE(outcome.results[0].failed);
        EXPECT_EQ(outcome.results[0].text,
                  "The service refused response_format \"wav\" for this model, and the request cannot do without "
                  "it: Unsupported parameter: 'response_format' is not supported with this model.");
        // Exactly one request: the refusal must not lead to a second try, as it does for members
        // that can be spared.
        ASSERT_EQ(server.requestCount(), before + 1) << "sent again without it";
        EXPECT_EQ(bodyString(server.requests().back().body, "response_format"), "wav");
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{});
    }
    // Remembered refusals do not belong to this fixture's config, so they are cleared here to keep
    // them from changing the requests of later tests.
    forgetRefusedMembers();
}

} // namespace
