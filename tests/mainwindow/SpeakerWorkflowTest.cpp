/*
 * Drives the window in the speaker role against a scripted local server and checks what comes out:
 * the request sent, the audio file written, the chat entry, the Read button and the playback. A
 * test first writes its settings, then opens the window, speaks a text and finally reads the file
 * aloud. The helpers share one output folder and recognise a new file by its being alone there, so
 * rounds within a test must empty the folder in between. Diagnostics are taken from the standard
 * error stream, and the scratch folder shows whether playback needed a converted copy.
 */
#include "WorkflowFixture.h"

#include "multimedia/AppMultimedia.h"
#include "support/JsonCompare.h"
#include "support/TodaysServices.h"

#include <sys/stat.h>

#include <filesystem>

using namespace parlavox_test;

namespace {

const char* const geminiModel = "gemini-2.5-flash-preview-tts";
const char* const openAIModel = "gpt-4o-mini-tts";

// 0.1 s of 16-bit mono samples at 24 kHz, every byte value present.
std::string pcmSamples() {
    // A sample is two bytes, low byte first, so 2400 of them make 4800 bytes. For i = 300 the low
    // byte is 300 - 256 = 44 and the high byte is 2100 - 2048 = 52. The very first sample is two
    // zero bytes, so the data must be handled by size and not as a C string.
    std::string samples;
    for (int i = 0; i < 2400; ++i) {
        samples.push_back(static_cast<char>(i & 0xff));
        samples.push_back(static_cast<char>((i * 7) & 0xff));
    }
    return samples;
}

// Wraps raw samples in the JSON of a generateContent answer, with the bytes as base64 text. The
// 4800 bytes of pcmSamples() become 6400 characters without padding.
std::string geminiAudioReply(const std::string& pcm) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(pcm.data()), pcm.size());
    const std::string reply =
        R"({"candidates":[{"content":{"role":"model","parts":[{"inlineData":{"mimeType":"audio/L16;codec=pcm;rate=24000","data":)" +
        jsonQuoted(encoded) + "}}]}}]}";
    // GLib allocated the encoded text and the caller owns it; the reply already holds its own
    // copy.
    g_free(encoded);
    return reply;
}

// Gives the digest as 32 lower-case hex digits, the form in which it appears in the name of a
// converted WAV file.
std::string md5Of(const std::string& bytes) {
    gchar* digest =
        g_compute_checksum_for_data(G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string text(digest);
    g_free(digest);
    return text;
}

std::vector<std::string> namesIn(const std::string& folder) {
    return parlavox_test::folderEntries(folder);
}

// Changes when a file is written again, even within the same second.
struct FileIdentity {
    ino_t inode = 0;
    long long modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A path that cannot be read yields the zero identity, so two missing files compare equal. Check
// that the file is there before relying on a comparison.
FileIdentity identityOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    // Seconds and nanoseconds are joined into one number. The LL suffix makes the product 64 bits
    // wide; present-day times come to about 1.8e18, well below the limit of 9.2e18.
    return {info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

} // namespace

class SpeakerWorkflowTest : public WorkflowFixture {
protected:
    void SetUp() override {
        WorkflowFixture::SetUp();
        // Silent, device-free playback for this process only.
        g_setenv(AppMultimedia::extraArgumentsVariable, "--aout=adummy", TRUE);
        config.setValue("tts_audio_file_path", folder + "/speech.wav");
        // The order matters: the Gemini model gets position 0 and the OpenAI model position 1, and
        // the tests use these numbers in tts_model_index and selectModel().
        config.addModel("Gemini voice", geminiModel, "google_gemini", "tts");
        config.addModel("OpenAI voice", openAIModel, "openai", "tts");
        startInRole("speaker");
    }

    // Speaks a text through the model shown; returns the name of the file written.
    std::string speakAndWait() {
        textView("scrolledwindowUserText").get_buffer()->set_text("Hello there");
        // The button follows the text only after a pause in typing, so a click straight after
        // set_text() would find it still disabled.
        EXPECT_TRUE(iterateUntil([this]() { return sensitive("buttonProcessTTS"); }));
        click("buttonProcessTTS");
        EXPECT_TRUE(iterateUntil([this]() { return shown("buttonPlayAudio") && sensitive("buttonPlayAudio"); }));
        const auto written = namesIn(folder);
        // With no file or more than one, the new file cannot be told apart, so the result is empty
        // and the caller's check fails. Leftovers of an earlier round have the same effect.
        return written.size() == 1 ? written.front() : std::string();
    }

    // Speaks a text through the Gemini model; returns the name of the file written.
    std::string generateGeminiSpeech() {
        server.setHandler(std::string("/v1beta/models/") + geminiModel + ":generateContent",
                          [](const RecordedRequest&) { return jsonReply(geminiAudioReply(pcmSamples())); });
        return speakAndWait();
    }

    // Speaks a text through the OpenAI model with the file type .pcm (set before the window opens); returns the
    // name of the raw PCM file written.
    std::string generatePcmSpeech() {
        // The body is the bare samples without any header, so the file written can be compared
        // byte for byte with pcmSamples().
        server.setHandler("/v1/audio/speech", [](const RecordedRequest&) {
            ScriptedReply reply;
            reply.contentType = "audio/pcm";
            reply.body = pcmSamples();
            return reply;
        });
        return speakAndWait();
    }

    // Starts with the OpenAI model, whose speech is written as raw PCM.
    void chooseRawPcmSpeech() {
        // Position 1 is the OpenAI model added in SetUp(). Its file type comes from the ending of
        // the path, here .pcm.
        config.setValue("tts_model_index", "1");
        config.setValue("tts_audio_file_path", folder + "/speech.pcm");
    }

    // Clicks Read and waits until the playback (or its failure) has given the button back; returns what was
    // written to the standard error stream meanwhile.
    std::string readAloud() {
        // Capturing starts before the click so that messages written inside the click handler are
        // included. The checks below do not stop the function, so the capture is ended even when
        // one of them fails.
        testing::internal::CaptureStderr();
        click("buttonPlayAudio");
        // No turn of the main loop lies between the click and this check: the button has to be
        // locked by the click handler itself, or a quick second click could start another
        // playback.
        EXPECT_FALSE(sensitive("buttonPlayAudio"));
        EXPECT_TRUE(iterateUntil([this]() { return sensitive("buttonPlayAudio"); }));
        return testing::internal::GetCapturedStderr();
    }

    std::string scratchFolder() const { return configFolder() + "/temp"; }

    // Removes the audio files written so far.
    void emptyFolder() {
        // The names are collected before the first removal, so deleting does not disturb the loop.
        for (const std::string& name : namesIn(folder)) {
            std::filesystem::remove(folder + "/" + name);
        }
    }
};

// Follows raw PCM from the reply to the file, then to the WAV copy made for playback. The copy's
// name holds the digest of the samples, which is how a second Read can find it again.
TEST_F(SpeakerWorkflowTest, PcmSpeechIsWrittenAnnouncedAndPlayedThroughOneCachedWav) {
    chooseRawPcmSpeech();
    config.setValue("openai_tts_voice_index", "3");
    openWindow();
    ASSERT_EQ(window->getCurrentAIModel(), openAIModel);
    EXPECT_FALSE(shown("buttonPlayAudio"));

    const std::string pcmName = generatePcmSpeech();
    ASSERT_TRUE(pcmName.starts_with("speech") && pcmName.ends_with(".pcm")) << pcmName;
    EXPECT_EQ(readFile(folder + "/" + pcmName), pcmSamples());
    EXPECT_NE(chatHistory().find("Audio file " + pcmName + " has been generated."), std::string::npos);
    ASSERT_EQ(server.requestCount(), 1u);
    // The quotes are part of the text searched for, so a voice whose id merely contains this one
    // does not match.
    EXPECT_NE(server.requests()[0].body.find(jsonQuoted(AppCatalog().getVoiceIdAt("openai", 3))), std::string::npos);
    auto& play = widget<Gtk::Button>("buttonPlayAudio");
    EXPECT_EQ(play.get_label(), "Read");

    EXPECT_EQ(readAloud().find("出错"), std::string::npos);
    EXPECT_EQ(play.get_label(), "Read again");
    // Cuts off the four characters of ".pcm". A file speech_1.pcm is thus expected as speech_1_,
    // the 32 digits of the digest, and .wav.
    const std::string stem = pcmName.substr(0, pcmName.size() - 4);
    const std::string wavName = stem + "_" + md5Of(pcmSamples()) + ".wav";
    ASSERT_EQ(namesIn(scratchFolder()), std::vector<std::string>{wavName});
    const std::string wav = scratchFolder() + "/" + wavName;
    const std::string wavBytes = readFile(wav);
    // 44 bytes is the size of a plain WAV header, so 4800 bytes of samples give a file of 4844
    // bytes, with the samples unchanged behind the header.
    EXPECT_EQ(wavBytes.size(), pcmSamples().size() + 44);
    EXPECT_EQ(wavBytes.substr(44), pcmSamples());
    const FileIdentity converted = identityOf(wav);

    // Playing again reuses the converted copy.
    EXPECT_EQ(readAloud().find("出错"), std::string::npos);
    EXPECT_EQ(namesIn(scratchFolder()), std::vector<std::string>{wavName});
    // The same name alone would not prove reuse, since a new conversion would get that name too;
    // inode and time of change show that the file was not written again.
    EXPECT_EQ(identityOf(wav), converted);

    // The longer Polish label gets a wider button.
    selectInterfaceLanguage(1);
    EXPECT_EQ(play.get_label(), "Czytaj ponownie");
    int width = 0;
    int height = 0;
    // Reads the size asked for, not the size laid out. A height of -1 means that none was set, so
    // the height stays natural.
    play.get_size_request(width, height);
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, -1);
}

// Both cases run in one window on the same generated file, so the button given back after the
// first failure is also what lets the second case click.
TEST_F(SpeakerWorkflowTest, AudioThatCannotBePreparedIsReportedAndGivesTheButtonBack) {
    chooseRawPcmSpeech();
    openWindow();
    const std::string pcmName = generatePcmSpeech();
    ASSERT_FALSE(pcmName.empty());
    const std::string pcm = folder + "/" + pcmName;
    const std::string wavPath =
        scratchFolder() + "/" + pcmName.substr(0, pcmName.size() - 4) + "_" + md5Of(pcmSamples()) + ".wav";

    struct Case {
        const char* what;
        std::function<void()> breakIt;
        std::string diagnostic;
    };
    // The order is fixed: the first case leaves the PCM file intact, while the second replaces it
    // for good.
    const Case cases[] = {
        {"scratch folder is a file",
         [this]() {
             // With a plain file in the folder's place the samples can still be read and their
             // digest computed, but the WAV file cannot be created.
             removeTree(scratchFolder());
             writeFile(scratchFolder(), "in the way");
         },
         "处理PCM文件时出错: 无法将PCM数据写入WAV文件：" + wavPath + "\n"},
        {"PCM file unreadable",
         [this, pcm]() {
             // Clears away the file left by the first case, so that this failure comes from the
             // PCM side alone.
             removeTree(scratchFolder());
             std::filesystem::remove(pcm);
             // A folder under the file's name keeps the path in existence while its content cannot
             // be read as a file.
             std::filesystem::create_directory(pcm);
         },
         "处理PCM文件时出错: PCM 文件丢失或为空，无法计算 MD5。\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.breakIt();
        const std::string diagnostics = readAloud();
        EXPECT_NE(diagnostics.find(c.diagnostic), std::string::npos) << diagnostics;
        // In the first case the parent of this path is a plain file; exists() reports that as not
        // found and does not throw.
        EXPECT_FALSE(std::filesystem::exists(wavPath));
    }
}

// Gemini 3.8 answers with a whole WAV file, the older speech models with bare samples: either way the file
// written is one WAV file with one header, and it plays as it is, without a converted copy.
TEST_F(SpeakerWorkflowTest, GeminiSpeechIsOneWavFileThatPlaysAsItIs) {
    // The sample is made in a folder of its own, because speakAndWait() expects a single file in
    // the output folder.
    const std::string fixtures = makeTempFolder("parlavox-speech-fixture-");
    g_autofree gchar* soxOutput = nullptr;
    ASSERT_TRUE(
        g_spawn_command_line_sync(("sox -n -r 24000 -c 1 -b 16 " + fixtures + "/made.wav synth 0.5 sine 440").c_str(),
                                  &soxOutput, nullptr, nullptr, nullptr));
    const std::string wavFile = readFile(fixtures + "/made.wav");
    removeTree(fixtures);
    // The spawn call above succeeds as soon as sox has run, whatever its exit status; this check
    // shows that it really produced a WAV file.
    ASSERT_TRUE(wavFile.starts_with("RIFF"));
    config.addModel("Gemini 3.8 voice", "gemini-3.8-flash-tts", "google_gemini", "tts");
    server.setHandler("/v1beta/models/gemini-3.8-flash-tts:generateContent",
                      [wavFile](const RecordedRequest&) { return geminiSpeechReply("audio/wav", wavFile); });

    struct Case {
        std::string model;
        const char* lengthSeconds; // as soxi reads the file
    };
    // The bare samples last 4800 / 2 / 24000 = 0.1 s. If a header were counted as sound, 4844
    // bytes would read as about 0.100917 s.
    for (const Case& c : {Case{"gemini-3.8-flash-tts", "0.500000"}, Case{geminiModel, "0.100000"}}) {
        SCOPED_TRACE(c.model);
        openWindow();
        // Three models are set up by now, so positions 0 to 2 are tried until the wanted one is
        // shown. If none matches, the check below ends the test.
        for (guint position = 0; position < 3 && window->getCurrentAIModel() != c.model; ++position) {
            selectModel(position);
        }
        ASSERT_EQ(window->getCurrentAIModel(), c.model);
        const std::string name = c.model == geminiModel ? generateGeminiSpeech() : speakAndWait();
        ASSERT_TRUE(name.ends_with(".wav")) << name;
        const std::string path = folder + "/" + name;
        const std::string bytes = readFile(path);
        // The search starts at byte 1 to pass over the file's own header at byte 0.
        EXPECT_EQ(bytes.find("RIFF", 1), std::string::npos) << "a second header";
        if (c.model != geminiModel) {
            EXPECT_EQ(bytes, wavFile);
        }
        g_autofree gchar* length = nullptr;
        ASSERT_TRUE(g_spawn_command_line_sync(("soxi -D " + path).c_str(), &length, nullptr, nullptr, nullptr));
        EXPECT_EQ(std::string(length != nullptr ? length : ""), std::string(c.lengthSeconds) + "\n");
        EXPECT_NE(chatHistory().find("Audio file " + name + " has been generated."), std::string::npos);

        EXPECT_EQ(readAloud().find("出错"), std::string::npos);
        EXPECT_EQ(namesIn(scratchFolder()), std::vector<std::string>{}) << "played from a converted copy";
        closeWindow();
        emptyFolder();
    }
}

// Each provider has its own key for the saved position, so switching models must swap both the
// list and the selection without touching the other provider's value.
TEST_F(SpeakerWorkflowTest, VoiceListFollowsTheModelsProviderAndEachProviderKeepsItsChoice) {
    const AppCatalog catalog;
    config.setValue("tts_model_index", "1");
    config.setValue("openai_tts_voice_index", "99");
    config.setValue("google_gemini_tts_voice_index", "4");
    openWindow();
    ASSERT_EQ(window->getCurrentAIModel(), openAIModel);
    auto& voices = widget<Gtk::DropDown>("dropdownTTSVoice");

    // A saved position outside the list selects the first voice and stays saved as it was.
    EXPECT_EQ(itemsOf(voices), catalog.getVoiceDisplayNames("openai"));
    // Position 99 falls back to 0 for display only. Filling the list must not be saved like a
    // user's choice, or the stored 99 would be overwritten.
    EXPECT_EQ(voices.get_selected(), 0u);
    EXPECT_EQ(config.getValue("openai_tts_voice_index"), "99");

    voices.set_selected(2);
    EXPECT_EQ(config.getValue("openai_tts_voice_index"), "2");

    selectModel(0);
    ASSERT_EQ(window->getCurrentAIModel(), geminiModel);
    EXPECT_EQ(itemsOf(voices), catalog.getVoiceDisplayNames("google_gemini"));
    EXPECT_EQ(voices.get_selected(), 4u);
    voices.set_selected(6);
    EXPECT_EQ(config.getValue("google_gemini_tts_voice_index"), "6");
    EXPECT_EQ(config.getValue("openai_tts_voice_index"), "2");

    selectModel(1);
    EXPECT_EQ(itemsOf(voices), catalog.getVoiceDisplayNames("openai"));
    // The 2 chosen before the detour through Gemini is back, not Gemini's 6.
    EXPECT_EQ(voices.get_selected(), 2u);

    // The request carries the voice shown.
    server.setHandler("/v1/audio/speech", [](const RecordedRequest&) {
        ScriptedReply reply;
        reply.contentType = "audio/mpeg";
        reply.body = "ID3 not really audio";
        return reply;
    });
    textView("scrolledwindowUserText").get_buffer()->set_text("Hello");
    ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonProcessTTS"); }));
    click("buttonProcessTTS");
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_NE(server.requests()[0].body.find(jsonQuoted(catalog.getVoiceIdAt("openai", 2))), std::string::npos);
    // Waits until the request has run its course, so that the reply is not still under way when
    // the test ends.
    EXPECT_TRUE(iterateUntil([this]() { return sensitive("buttonProcessTTS"); }));
}

// OpenAI's tts-1 models take no instruction: only the instruction field goes, the voices and Process stay.
TEST_F(SpeakerWorkflowTest, Tts1LeavesOutOnlyTheInstruction) {
    struct Case {
        const char* provider;
        bool instructionShown;
        const char* path; // where the request goes
    };
    const Case cases[] = {
        {"openai", false, "/v1/audio/speech"},
        {"google_gemini", true, "/v1beta/models/tts-1:generateContent"},
    };
    const AppCatalog catalog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provider);
        // Empties the model lists so that tts-1 of this provider is the one model, and the window
        // opens with it.
        config.setValue("ai_model_custom_names", "");
        config.setValue("ai_model_names", "");
        config.saveProviderModelLists({});
        config.saveTypeModelLists({});
        config.addModel("Classic voice", "tts-1", c.provider, "tts");
        server.setHandler(c.path, [](const RecordedRequest&) {
            ScriptedReply reply = jsonReply("ID3 not really audio");
            reply.contentType = "audio/mpeg";
            return reply;
        });
        openWindow();
        ASSERT_EQ(window->getCurrentAIModel(), "tts-1");
        for (const char* name : {"boxToolbarSpeaker", "dropdownTTSVoice", "buttonProcessTTS"}) {
            EXPECT_TRUE(window->getNamedWidget(name)->is_visible()) << name;
        }
        EXPECT_EQ(itemsOf(widget<Gtk::DropDown>("dropdownTTSVoice")), catalog.getVoiceDisplayNames(c.provider));
        for (const char* name : {"labelSpeakerInstruction", "scrolledwindowSpeakerInstruction"}) {
            EXPECT_EQ(window->getNamedWidget(name)->is_visible(), c.instructionShown) << name;
        }

        // The text is put in even where the field is hidden: leaving it out of the request has to
        // follow from the model, not from an empty field.
        textView("scrolledwindowSpeakerInstruction").get_buffer()->set_text("Calm voice");
        textView("scrolledwindowUserText").get_buffer()->set_text("Hello");
        ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonProcessTTS"); }));
        // The server counts over both cases, so the wait is for one request more than before this
        // click.
        const std::size_t before = server.requestCount();
        click("buttonProcessTTS");
        ASSERT_TRUE(server.waitForRequests(before + 1));
        ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonProcessTTS"); }));
        const RecordedRequest sent = server.requests().back();
        EXPECT_EQ(sent.path, c.path);
        // An instruction travels exactly when the form offers it: a Gemini model named tts-1 takes one.
        EXPECT_EQ(sent.body.find("Calm voice") != std::string::npos, c.instructionShown) << sent.body;
        EXPECT_EQ(chatHistory().find("Calm voice") != std::string::npos, c.instructionShown) << chatHistory();
        // The bytes sent back count as audio for the OpenAI path, but they are not the JSON a
        // Gemini answer consists of, so Read is expected only here.
        if (!c.instructionShown) {
            EXPECT_TRUE(shown("buttonPlayAudio"));
        }
        closeWindow();
        emptyFolder();
    }
}

// Read plays the last audio file whenever it exists and nothing is playing: the keys have no say, and no
// refresh of the form starts a second playback.
TEST_F(SpeakerWorkflowTest, ReadFollowsTheAudioFileAndThePlaybackWhateverTheKeys) {
    const AppCatalog catalog;
    const auto& roles = catalog.roleIds;
    // Each refresh runs at once, without a turn of the main loop in which a playback could end.
    const std::vector<std::pair<const char*, std::function<void()>>> refreshes = {
        {"role round trip",
         [&]() {
             // The detour through another entry is needed: selecting the entry already selected
             // changes nothing and would trigger no refresh. The model change below works the same
             // way.
             widget<Gtk::DropDown>("dropdownAIRole").set_selected(positionOf(roles, "custom_role"));
             widget<Gtk::DropDown>("dropdownAIRole").set_selected(positionOf(roles, "speaker"));
         }},
        {"model change",
         [&]() {
             widget<Gtk::DropDown>("dropdownAIModel").set_selected(1);
             widget<Gtk::DropDown>("dropdownAIModel").set_selected(0);
         }},
        {"language change",
         [&]() {
             auto& language = widget<Gtk::DropDown>("dropdownInterfaceLanguage");
             // Switches between positions 0 and 1, so the two calls in a round bring the first
             // language back.
             language.set_selected(language.get_selected() == 0 ? 1 : 0);
         }},
    };
    for (const bool openAIKey : {false, true}) {
        SCOPED_TRACE(openAIKey ? "both keys" : "Gemini key only");
        // Set before the window opens; the Gemini model shown has to play its file with or without
        // this key.
        config.setValue("openai_api_key", openAIKey ? "test-openai-key" : "");
        openWindow();
        ASSERT_EQ(window->getCurrentAIModel(), geminiModel);
        ASSERT_FALSE(generateGeminiSpeech().empty());
        for (const auto& [what, refresh] : refreshes) {
            SCOPED_TRACE(what);
            // The first refresh meets an idle player and must leave Read usable; the one after the
            // click meets a running playback and must leave Read locked until that playback ends.
            refresh();
            ASSERT_EQ(window->getCurrentRole(), "speaker");
            EXPECT_TRUE(shown("buttonPlayAudio"));
            EXPECT_TRUE(sensitive("buttonPlayAudio"));

            click("buttonPlayAudio");
            refresh();
            EXPECT_FALSE(sensitive("buttonPlayAudio"));
            EXPECT_TRUE(iterateUntil([this]() { return sensitive("buttonPlayAudio"); }));
        }
        closeWindow();
        emptyFolder();
    }
}
