// The speaker role with one of OpenAI's Realtime models: its voices and instruction, a WAV file that plays, and
// Stop or closing the window during the reading.
#include "WorkflowFixture.h"

#include "communication/AppCommunication.h"
#include "multimedia/AppMultimedia.h"
#include "support/JsonCompare.h"
#include "text/AppTexts.h"
#include "text/Placeholders.h"

#include <filesystem>
#include <functional>

using namespace parlavox_test;

namespace {

// Reads text aloud through the real window against a scripted test server, then judges the outcome
// by the events the server received, the files in the output folder, the chat log and the state of
// the widgets. A test sets the server's script before it calls startReading, which returns while
// the reading is still under way. The end of a reading is awaited through the button states or
// through the live request count and the open sockets. The tests share the two models registered
// in SetUp, and their order there gives the positions passed to selectModel.
const char* const realtimeModel = "gpt-realtime-2.1-mini";
const char* const speechModel = "gpt-4o-mini-tts";

// 0.2 s of 16-bit mono samples at 24 kHz.
std::string pcmSamples() {
    std::string samples;
    // 4800 samples at 24 kHz last 0.2 s and take 9600 bytes. The low byte is pushed first, so
    // sample 1 is the bytes 13 and 3, which is 3 * 256 + 13 = 781.
    for (int i = 0; i < 4800; ++i) {
        samples.push_back(static_cast<char>((i * 13) & 0xff));
        samples.push_back(static_cast<char>((i * 3) & 0xff));
    }
    return samples;
}

// Returns the standard output without its trailing line feeds, so it can be compared with a plain
// value. A command that cannot be started gives an empty string. The exit status is not looked at,
// and the main loop stands still while the command runs.
std::string commandOutput(const std::string& commandLine) {
    g_autofree gchar* output = nullptr;
    if (!g_spawn_command_line_sync(commandLine.c_str(), &output, nullptr, nullptr, nullptr)) {
        return {};
    }
    std::string text(output != nullptr ? output : "");
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

} // namespace

class RealtimeSpeakerWorkflowTest : public WorkflowFixture {
protected:
    void SetUp() override {
        WorkflowFixture::SetUp();
        // Asks the player for a dummy audio output, so that playing does not depend on a sound
        // device.
        g_setenv(AppMultimedia::extraArgumentsVariable, "--aout=adummy", TRUE);
        // The configured name ends in .mp3, yet a Realtime reading is expected as speech_*.wav in
        // the same folder.
        config.setValue("tts_audio_file_path", folder + "/speech.mp3");
        // The Realtime model is registered first, so it is position 0 and current when the window
        // opens; the speech model is position 1.
        config.addModel("Realtime voice", realtimeModel, "openai", "tts");
        config.addModel("OpenAI voice", speechModel, "openai", "tts");
        startInRole("speaker");
    }

    // The button is clicked only once it has become sensitive, which follows the text being set. A
    // failed ASSERT leaves just this helper, so the calling test carries on to its own waits.
    void startReading(const std::string& text) {
        textView("scrolledwindowUserText").get_buffer()->set_text(text);
        ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonProcessTTS"); }));
        click("buttonProcessTTS");
    }
};

TEST_F(RealtimeSpeakerWorkflowTest, RealtimeVoicesAndInstructionMakeAWavThatPlays) {
    const AppCatalog catalog;
    // Set before the window opens, so that the saved voice of the provider's list is 2 while the
    // Realtime list has none saved and starts at 0.
    config.setValue("openai_tts_voice_index", "2");
    openWindow();
    ASSERT_EQ(window->getCurrentAIModel(), realtimeModel);
    auto& voices = widget<Gtk::DropDown>("dropdownTTSVoice");
    const std::vector<std::string> realtimeVoices = {"Alloy", "Ash",   "Ballad", "Cedar",   "Coral",
                                                     "Echo",  "Marin", "Sage",   "Shimmer", "Verse"};
    EXPECT_EQ(itemsOf(voices), realtimeVoices);
    EXPECT_EQ(voices.get_selected(), 0u) << "the Realtime list keeps a position of its own";
    EXPECT_TRUE(shown("scrolledwindowSpeakerInstruction"));
    // Position 6 in the list above is Marin, which the first event sent to the server must name as
    // "marin". The choice is saved under the Realtime key and leaves the other key at 2.
    voices.set_selected(6);
    EXPECT_EQ(config.getValue("openai_realtime_voice_index"), "6");
    EXPECT_EQ(config.getValue("openai_tts_voice_index"), "2");

    const std::string samples = pcmSamples();
    server.setRealtimeScript({realtimeAudioEvents(samples, 4)});
    textView("scrolledwindowSpeakerInstruction").get_buffer()->set_text("Calm voice");
    startReading("Hello there");
    ASSERT_TRUE(iterateUntil([this]() { return shown("buttonPlayAudio") && sensitive("buttonPlayAudio"); }));

    const auto written = folderEntries(folder);
    ASSERT_EQ(written.size(), 1u);
    const std::string name = written.front();
    EXPECT_TRUE(name.starts_with("speech_") && name.ends_with(".wav")) << name;
    const std::string wav = readFile(folder + "/" + name);
    // A WAV header of 44 bytes comes before the 9600 bytes of samples, so the file has 9644.
    ASSERT_EQ(wav.size(), samples.size() + 44);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // A second RIFF would mean that another header had been written in among the samples.
    EXPECT_EQ(wav.find("RIFF", 4), std::string::npos);
    EXPECT_EQ(wav.substr(44), samples);
    EXPECT_EQ(commandOutput("soxi -r " + folder + "/" + name), "24000");
    // Two bytes make one mono sample, so soxi has to count 4800.
    EXPECT_EQ(commandOutput("soxi -s " + folder + "/" + name), std::to_string(samples.size() / 2));
    EXPECT_NE(chatHistory().find("Audio file " + name + " has been generated."), std::string::npos) << chatHistory();

    const std::vector<std::string> sent = server.realtimeEvents();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[0].find(R"("voice":"marin")"), std::string::npos) << sent[0];
    // The raw string looks for the JSON escapes \n\n, not for real line feeds. The closing quote
    // after the text shows that the user's instruction comes last, set off by a blank line.
    EXPECT_NE(sent[0].find(R"(\n\nCalm voice")"), std::string::npos) << sent[0];
    EXPECT_NE(sent[1].find(R"("text":"Hello there")"), std::string::npos) << sent[1];

    testing::internal::CaptureStderr();
    click("buttonPlayAudio");
    EXPECT_TRUE(iterateUntil([this]() { return sensitive("buttonPlayAudio"); }));
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(diagnostics.find("出错"), std::string::npos) << diagnostics;

    // The other OpenAI model speaks with the provider's own list again.
    selectModel(1);
    ASSERT_EQ(window->getCurrentAIModel(), speechModel);
    EXPECT_EQ(itemsOf(voices), catalog.getVoiceDisplayNames("openai"));
    // The provider's list returns to its saved position 2, untouched by the 6 chosen in the
    // Realtime list.
    EXPECT_EQ(voices.get_selected(), 2u);
}

// Stop, and closing the window, end the reading at once: the socket closes, no file is left.
TEST_F(RealtimeSpeakerWorkflowTest, StopOrClosingTheWindowEndsTheReadingWithoutAFile) {
    // Only the first event of the answer is scripted, so the reading is still unfinished when it
    // is stopped or its window closes. The same script serves both rounds.
    server.setRealtimeScript({{realtimeAudioEvents(pcmSamples(), 3).front()}, true});
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "window closed" : "Stop");
        openWindow();
        ASSERT_EQ(window->getCurrentAIModel(), realtimeModel);
        // The server's list of events grows across both rounds, so the wait below counts from
        // here.
        const std::size_t before = server.realtimeEvents().size();
        startReading("A long text");
        ASSERT_TRUE(server.waitForRealtimeEvents(before + 3));
        ASSERT_TRUE(window->getRequestWaitBar(true).isShowingRequest());
        if (closing) {
            closeWindow();
        } else {
            g_signal_emit_by_name(window->getRequestWaitBar(true).buttonStop.gobj(), "clicked");
            EXPECT_TRUE(iterateUntil([&]() { return sensitive("buttonProcessTTS"); }));
            EXPECT_TRUE(chatHistory().ends_with("Request stopped.")) << chatHistory();
        }
        // The request object has to go in the closing round too, where no window is left to wait
        // for it.
        EXPECT_TRUE(iterateUntil([]() { return AppCommunication::liveCount() == 0; }));
        EXPECT_TRUE(iterateUntil([this]() { return server.openRealtimeSockets() == 0; }));
        EXPECT_EQ(folderEntries(folder), std::vector<std::string>{});
        // Ends the window of the Stop round, so that the next round opens a fresh one. The closing
        // round gets here with its window already closed.
        closeWindow();
    }
}

// While a reading is on its way the user changes the interface language, the model, the settings, or leaves the
// speaker and comes back: the reading goes on, its entry and its one file land in the speaker's log, the waiting
// line goes, and each voice list keeps its own voice. Stopped after the same change, it leaves no file.
TEST_F(RealtimeSpeakerWorkflowTest, AReadingOutlivesChangesAroundItAndStopsCleanlyAfterThem) {
    config.setValue("openai_tts_voice_index", "2");
    config.setValue("openai_realtime_voice_index", "6");
    const AppTexts texts;
    const std::string samples = pcmSamples();
    // Each case changes something in the middle of a reading. The language is the one in force
    // when the reading ends: after a switch to position 1 the closing log line is expected in that
    // language, not in the one the reading began with.
    const struct {
        const char* name;
        std::function<void()> interrupt;
        guint language; // when the reading ends
    } cases[] = {
        {"language changed", [this]() { selectInterfaceLanguage(1); }, 1},
        {"model changed and back",
         [this]() {
             selectModel(1);
             selectModel(0);
         },
         0},
        {"model changed", [this]() { selectModel(1); }, 0},
        {"settings changed",
         [this]() {
             // Emits the dialog's signal directly, so the window reacts as to changed settings
             // without the dialog being shown.
             window->getSettingsDialog().signalSettingsChanged.emit();
             settle();
         },
         0},
        {"role left", [this]() { selectRole("translator"); }, 0},
    };
    openWindow();
    auto& voices = widget<Gtk::DropDown>("dropdownTTSVoice");
    // Five cases in two passes make ten readings in one window: first the readings run to their
    // end, then they are stopped.
    for (const bool stopping : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (stopping ? ", then Stop" : ""));
            // The case before may have left another language, role or model behind, so the
            // starting point is set again for each one.
            selectInterfaceLanguage(0);
            selectRole("speaker");
            selectModel(0);
            ASSERT_EQ(window->getCurrentAIModel(), realtimeModel);
            ASSERT_EQ(voices.get_selected(), 6u);
            if (stopping) {
                server.setRealtimeScript({{realtimeAudioEvents(samples, 3).front()}, true});
            } else {
                // The pause of 1.5 s leaves time to make the change while the reading still runs.
                server.setRealtimeScript({realtimeAudioEvents(samples, 3), false, std::chrono::milliseconds(1500)});
            }
            // The events of earlier cases stay in the server's list, so this count is also the
            // index of this reading's first event, the one that names the voice.
            const std::size_t before = server.realtimeEvents().size();
            const std::string logBefore = chatHistory();
            startReading("Hello there");
            ASSERT_TRUE(server.waitForRealtimeEvents(before + 3));
            EXPECT_NE(server.realtimeEvents()[before].find(R"("voice":"marin")"), std::string::npos);
            c.interrupt();
            if (stopping) {
                // One case has left the speaker, and the reading is stopped from the speaker's own
                // wait bar.
                selectRole("speaker");
                ASSERT_TRUE(window->getRequestWaitBar(true).isShowingRequest());
                g_signal_emit_by_name(window->getRequestWaitBar(true).buttonStop.gobj(), "clicked");
            }
            EXPECT_TRUE(iterateUntil([]() { return AppCommunication::liveCount() == 0; }));
            EXPECT_TRUE(iterateUntil([this]() { return server.openRealtimeSockets() == 0; }));
            settle();
            // The log has to be read in the speaker role. Cutting off the length of logBefore
            // leaves what this reading added, which holds only while the earlier entries keep
            // their text.
            selectRole("speaker");
            const auto written = folderEntries(folder);
            const std::string added = chatHistory().substr(logBefore.size());
            if (stopping) {
                EXPECT_EQ(written, std::vector<std::string>{});
                EXPECT_TRUE(added.ends_with(texts.getText(static_cast<int>(c.language), "request_stopped"))) << added;
            } else {
                ASSERT_EQ(written.size(), 1u);
                EXPECT_TRUE(written.front().ends_with(".wav")) << written.front();
                EXPECT_EQ(readFile(folder + "/" + written.front()).substr(44), samples);
                const std::string line = replacePlaceholder(
                    texts.getText(static_cast<int>(c.language), "audio_file_generated"), written.front());
                EXPECT_TRUE(added.ends_with(line)) << added;
                // The first and the last place of the line are the same, so it was logged exactly
                // once.
                EXPECT_EQ(added.find(line), added.rfind(line)) << added;
                // The next case expects either exactly one file or none, so this one must not stay
                // behind.
                std::filesystem::remove(folder + "/" + written.front());
            }
            EXPECT_FALSE(window->getRequestWaitBar(true).isShowingRequest());
            EXPECT_TRUE(iterateUntil([this]() { return sensitive("buttonProcessTTS"); }));
            // Each list still shows its own voice.
            selectModel(1);
            // Position 2 belongs to the provider's list and 6 to the Realtime list. Mixing up the
            // two saved values would show here after any of the changes.
            EXPECT_EQ(voices.get_selected(), 2u);
            selectModel(0);
            EXPECT_EQ(voices.get_selected(), 6u);
            EXPECT_EQ(config.getValue("openai_realtime_voice_index"), "6");
            EXPECT_EQ(config.getValue("openai_tts_voice_index"), "2");
        }
    }
}

// A Realtime model the service does not know gives the same one line as every other request, in the interface
// language, and no file.
TEST_F(RealtimeSpeakerWorkflowTest, AnUnknownRealtimeModelFailsWithTheOneLine) {
    // The server answers with an error event whose message is in English. The log has to end with
    // the application's own line in the chosen language, with the model's name filled in.
    server.setRealtimeScript(
        {{R"({"type":"error","event_id":"event_5","error":{"type":"invalid_request_error","code":"model_not_found",)"
          R"("message":"The model `gpt-realtime-2.1-mini` does not exist or you do not have access to it.",)"
          R"("param":null,"event_id":null}})"}});
    openWindow();
    selectInterfaceLanguage(1);
    ASSERT_EQ(window->getCurrentAIModel(), realtimeModel);
    startReading("Hello there");
    // Both conditions are needed: the request must be gone and the window ready for the next one
    // before the log and the folder are read.
    ASSERT_TRUE(iterateUntil([this]() { return AppCommunication::liveCount() == 0 && sensitive("buttonProcessTTS"); }));
    settle();
    EXPECT_TRUE(chatHistory().ends_with("Model gpt-realtime-2.1-mini został wyłączony albo usługa go nie zna. Wybierz "
                                        "inny w: Ustawienia → Modele AI („Wybierz z listy dostawcy”)."))
        << chatHistory();
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{});
}
