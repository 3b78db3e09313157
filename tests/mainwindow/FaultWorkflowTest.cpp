// Faults of the network, the services and the disk, met through the real window by a text, a speech and an
// image request: each shows one clear entry, gives the start button back and leaves no stray file.
#include "WorkflowFixture.h"

#include "support/JsonCompare.h"

#include <glib/gstdio.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

// A real 2x2 red PNG.
const char* const tinyPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACAQMAAABIeJ9nAAAAA1BMVEX/AAAZ4gk3AAAADElEQVQI12NgYGAAAAAEAAEnNCcKAAAAAElFTkSuQmCC";

// SetUp registers these two models and the cases ask for them by the same string; runCases finds a
// model by exact comparison, so both uses have to stay equal.
const char* const geminiSpeechModel = "gemini-2.5-flash-preview-tts";
const char* const geminiImageModel = "gemini-2.0-flash-exp";

// The length is passed along, so zero bytes in the audio and pictures are encoded too. GLib
// allocates the text, which is copied before it is freed.
std::string base64Of(const std::string& bytes) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string result(text);
    g_free(text);
    return result;
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Counts matches that do not overlap, since the search goes on behind each match. The piece must
// not be empty: the search would then find the same position again and never end.
std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) {
        ++count;
    }
    return count;
}

// Files larger than this cannot be written while the limit holds; writing past it fails with EFBIG.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit is set, because its default action ends the process;
    // ignored, it lets the write return an error instead. Only the soft limit is lowered, so the
    // destructor can raise it again without privileges. The limit holds for the whole process, not
    // just for the code under test.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse order: the limit goes first, so that no write can meet it once the signal
    // has its old handler back.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    // A copy would restore the limit when it dies, while the first object still counts on it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previousHandler)(int) = SIG_DFL;
};

} // namespace

// Each test opens one window in one role, takes the faults of transportCases(), adds those of its
// own role and hands them to runCases(). Window, settings and server are shared by all cases of a
// test, so what one case changes is still there for the next unless it is undone.
class FaultWorkflowTest : public WorkflowFixture {
protected:
    // The address of a server that SetUp has already destroyed, so nothing accepts connections
    // there.
    std::string deadUrl;
    std::string blocker; // a regular file where an output folder should be

    // runCases() calls arrange just before the click and cleanUp once the reply has been handled.
    // A `shown` ending in "*" is compared only up to the star.
    struct Case {
        std::string name;
        // Empty keeps whichever model is selected, as the transport cases do.
        std::string model; // the model chosen for the request
        std::function<void()> arrange;
        std::string shown;  // what the new entry of the log says
        bool failed = true; // else one complete file with `fileBytes` (media roles)
        // Left empty in a case that does not fail, it means that no file is expected at all, as
        // for translations.
        std::string fileBytes = {};
        // The default does nothing but can be called; an empty std::function would throw when
        // runCases() calls it.
        std::function<void()> cleanUp = [] {};
    };

    void SetUp() override {
        WorkflowFixture::SetUp();
        {
            // The server lives only in this block: its port was real a moment ago, and now a
            // connection to it is refused.
            FakeProviderServer gone;
            deadUrl = gone.url();
        }
        // Beside the folder, not inside it, because runCases() expects the folder itself to be
        // empty after a fault.
        blocker = folder + "-blocker";
        writeFile(blocker, "not a folder");
        config.addModel("GPT", "gpt-4.1", "openai", "text");
        config.addModel("OpenAI voice", "gpt-4o-mini-tts", "openai", "tts");
        config.addModel("Gemini voice", geminiSpeechModel, "google_gemini", "tts");
        config.addModel("Painter", "dall-e-3", "openai", "image_generation");
        config.addModel("Gemini painter", geminiImageModel, "google_gemini", "image_generation");
        config.setValue("tts_audio_file_path", folder + "/speech.mp3");
        config.setValue("image_generation_file_path", folder + "/picture.png");
    }

    void TearDown() override {
        WorkflowFixture::TearDown();
        // The blocker lies outside the folder, so it is removed on its own.
        g_unlink(blocker.c_str());
    }

    // Faults every role meets alike, with the message they produce.
    std::vector<Case> transportCases() {
        // The first two cases point the providers elsewhere and the time-out case shortens the
        // waiting time; this takes both back. The HTTP error cases further down do not call it and
        // rely on the state left by "closed mid-reply", so the order of the list matters. The
        // lambdas hold a copy, as they run after this function has returned.
        const auto aimHere = [this] {
            server.pointProvidersHere(config);
            config.setValue("http_timeout_seconds", "");
        };
        return {
            {"connection refused", "", [this] { pointProvidersAt(config, deadUrl); },
             "Could not connect to 127.0.0.1: Connection refused"},
            {"name not resolvable", "", [this] { pointProvidersAt(config, "https://parlavox-test.invalid"); },
             "Error resolving \xe2\x80\x9cparlavox-test.invalid\xe2\x80\x9d: *"},
            {"time-out", "",
             [this, aimHere] {
                 // Has to come before the next line, since it also resets the time-out.
                 aimHere();
                 config.setValue("http_timeout_seconds", "1");
                 // Three seconds of silence against a time-out of one.
                 server.setFallbackReply(delayedReply(std::chrono::seconds(3)));
             },
             "Socket I/O timed out"},
            {"closed mid-reply", "",
             [this, aimHere] {
                 aimHere();
                 // 1000 pieces of 15 bytes, so the connection breaks in a body of 15,000 bytes.
                 server.setFallbackReply(closedMidReply(repeated(R"({"data":"AAAA"})", 1000)));
             },
             "Connection terminated unexpectedly"},
            {"401 with the service's document", "",
             [this] { server.setFallbackReply(jsonReply(R"({"error":{"message":"Invalid API key."}})", 401)); },
             R"(HTTP Error 401: {"error":{"message":"Invalid API key."}})"},
            {"429 not UTF-8", "", [this] { server.setFallbackReply(jsonReply("Slow down \xff\xfe!", 429)); },
             "HTTP Error 429: Slow down \xef\xbf\xbd\xef\xbf\xbd!"},
            {"503 without a body", "", [this] { server.setFallbackReply(jsonReply("", 503)); }, "HTTP Error 503: "},
            {"200 with a blank body", "", [this] { server.setFallbackReply(jsonReply(" \n")); },
             "The service sent an empty reply."},
        };
    }

    // Runs each case through the role's start button in one window and checks what the user is left with.
    void runCases(const std::string& startButton, const std::vector<Case>& cases,
                  const std::function<void(const Case&, const std::string& shown)>& checkPanes) {
        // The log keeps growing over all cases, so after the n-th click it must hold n entries.
        std::size_t entries = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Walks through the drop-down until the window reports the wanted model, so cases need
            // not know its position. If it is not in the list, the ASSERT ends the run rather than
            // sending the request to another model.
            if (!c.model.empty() && window->getCurrentAIModel() != c.model) {
                const auto models = itemsOf(widget<Gtk::DropDown>("dropdownAIModel"));
                for (guint i = 0; i < models.size() && window->getCurrentAIModel() != c.model; ++i) {
                    selectModel(i);
                }
                ASSERT_EQ(window->getCurrentAIModel(), c.model);
            }
            c.arrange();
            click(startButton);
            ++entries;
            // The button was already sensitive before the click, so it alone would not prove that
            // the request has ended; the new entry does. The minute is only an upper bound.
            EXPECT_TRUE(
                iterateUntil([&] { return sensitive(startButton) && occurrences(chatHistory(), "AI (") == entries; },
                             std::chrono::seconds(60)));
            settle();
            // Before the checks, so that an ASSERT which returns early cannot skip it.
            c.cleanUp();
            const std::string history = chatHistory();
            // One entry per request, saying what happened.
            EXPECT_EQ(occurrences(history, "AI ("), entries);
            // Takes the text behind the last header. In "AI (x):\n\nHello" the header starts at 0
            // and "):\n\n" is found at 5; adding its 4 characters gives 9, where "Hello" begins.
            const std::string lastEntry = history.substr(history.find("):\n\n", history.rfind("AI (")) + 4);
            // A trailing "*" stands for a time in a path, or the system's own wording.
            const bool prefix = !c.shown.empty() && c.shown.back() == '*';
            EXPECT_TRUE(prefix ? lastEntry.starts_with(c.shown.substr(0, c.shown.size() - 1)) : lastEntry == c.shown)
                << lastEntry.substr(0, 300);
            // The history still holds the earlier cases, so the message of a failed case must not
            // occur in any entry before it, not even as a part of one.
            if (c.failed && !prefix) {
                EXPECT_EQ(occurrences(history, c.shown), 1u);
            }
            EXPECT_TRUE(sensitive(startButton));
            checkPanes(c, lastEntry);
            // Only a finished file, and only after a success.
            const auto files = folderEntries(folder);
            // Covers the faults and also the translations that succeed, which write no file.
            if (c.failed || c.fileBytes.empty()) {
                EXPECT_EQ(files, std::vector<std::string>{});
            } else {
                // An ASSERT, because the lines below read files[0].
                ASSERT_EQ(files.size(), 1u);
                EXPECT_NE(files[0][0], '.');
                // Compared inside EXPECT_TRUE, which keeps megabytes of binary data out of the
                // report when it fails.
                EXPECT_TRUE(readFile(folder + "/" + files[0]) == c.fileBytes);
                // The next case expects an empty folder again.
                removeTree(folder + "/" + files[0]);
            }
            EXPECT_EQ(readFile(blocker), "not a folder");
            // Keeps one case's reply from serving the next. "output folder is a file", for
            // example, scripts none, and a request from it would meet this 404 instead of the
            // previous audio.
            server.setFallbackReply(jsonReply(R"({"error":{"message":"no scripted reply"}})", 404));
        }
    }
};

TEST_F(FaultWorkflowTest, TranslationFaultsShowTheMessageInsteadOfAnAnswer) {
    startInRole("translator");
    openWindow();
    textView("scrolledwindowUserText").get_buffer()->set_text("Good morning");
    ASSERT_TRUE(iterateUntil([this] { return sensitive("buttonSubmit"); }));

    std::vector<Case> cases = transportCases();
    // The byte 0xff cannot occur in UTF-8; both panes and log can only hold valid text, so U+FFFD
    // is expected in its place.
    const std::string notJson = "<html>Service busy \xff</html>";
    // A 200 reply that cannot be parsed does not count as a failure: its raw text is shown as the
    // translation and the explanation stays empty.
    cases.push_back({"200 that is not JSON", "", [this, notJson] { server.setFallbackReply(jsonReply(notJson)); },
                     "Here is my translation:\n\n<html>Service busy \xef\xbf\xbd</html>\n\nHere is my explanation:\n\n",
                     false});
    cases.push_back({"200 without the answer's member", "",
                     [this] { server.setFallbackReply(jsonReply(R"({"choices":[]})")); },
                     "Here is my translation:\n\n{\"choices\":[]}\n\nHere is my explanation:\n\n", false});
    // A fault leaves the answer pane empty and puts the same text into the explanation pane as
    // into the log; a reply that was accepted does the reverse.
    runCases("buttonSubmit", cases, [this](const Case& c, const std::string& shown) {
        const std::string output = textView("scrolledwindowAIText").get_buffer()->get_text(true);
        const std::string explanation = textView("scrolledwindowAIExplanation").get_buffer()->get_text(true);
        if (c.failed) {
            EXPECT_EQ(output, "");
            EXPECT_EQ(explanation, shown);
        } else {
            EXPECT_NE(output, "");
            EXPECT_EQ(explanation, "");
        }
    });
}

TEST_F(FaultWorkflowTest, SpeechFaultsShowTheMessageAndLeaveNoAudioFile) {
    startInRole("speaker");
    openWindow();
    textView("scrolledwindowUserText").get_buffer()->set_text("Hello there");
    ASSERT_TRUE(iterateUntil([this] { return sensitive("buttonProcessTTS"); }));

    std::vector<Case> cases = transportCases();
    // The length 4 is given because the literal contains a zero byte, which would end it early.
    // 600,000 times 4 bytes make 2,400,000, well above the limit of 1,048,576 used below.
    const std::string pcm = repeated(std::string("\x01\x80\0\xff", 4), 600000);
    const std::string geminiAudio =
        R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"audio/L16;rate=24000","data":)" +
        jsonQuoted(base64Of(pcm)) + "}}]}}]}";
    cases.push_back({"Gemini reply that is not JSON", geminiSpeechModel,
                     [this] { server.setFallbackReply(jsonReply("<html>busy</html>")); },
                     "Failed to parse audio data from Gemini response."});
    cases.push_back({"Gemini audio with broken base64", geminiSpeechModel,
                     [this] {
                         // "AAA*" has a valid length of four characters, so only the star, which
                         // is not in the base64 alphabet, makes it wrong.
                         server.setFallbackReply(
                             jsonReply(R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"audio/l16",)"
                                       R"("data":"AAA*"}}]}}]})"));
                     },
                     "Failed to decode base64 audio data."});
    // The parent of the wanted file is a regular file, so no folder can be made there. The path is
    // put back afterwards because later cases write below the usual folder.
    cases.push_back({"output folder is a file",
                     geminiSpeechModel,
                     [this] { config.setValue("tts_audio_file_path", blocker + "/speech.mp3"); },
                     "Failed to create directory: Not a directory",
                     true,
                     {},
                     [this] { config.setValue("tts_audio_file_path", folder + "/speech.mp3"); }});
    // 2.4 MB of audio where files may not grow past 1 MB.
    auto limit = std::make_shared<std::unique_ptr<FileSizeLimit>>();
    // arrange and cleanUp share one holder: the first fills it, the second empties it and so lifts
    // the limit. The shared_ptr is needed because std::function must be copyable, which a lambda
    // owning a unique_ptr is not.
    cases.push_back({"disk refuses the audio",
                     geminiSpeechModel,
                     [this, limit, geminiAudio] {
                         server.setFallbackReply(jsonReply(geminiAudio));
                         *limit = std::make_unique<FileSizeLimit>(1u << 20);
                     },
                     "Failed to write audio file: " + folder + "/speech_*",
                     true,
                     {},
                     [limit] { limit->reset(); }});
    cases.push_back({"OpenAI audio too large for the disk",
                     "gpt-4o-mini-tts",
                     [this, limit, pcm] {
                         // The raw bytes go out as the body, without JSON or base64 around them;
                         // only the content type has to be changed for that.
                         ScriptedReply reply = jsonReply(pcm);
                         reply.contentType = "audio/mpeg";
                         server.setFallbackReply(reply);
                         *limit = std::make_unique<FileSizeLimit>(1u << 20);
                     },
                     "Failed to write audio file: " + folder + "/speech_*",
                     true,
                     {},
                     [limit] { limit->reset(); }});
    // Every case here fails, so the play button must stay hidden throughout. The second parameter
    // has no name because calling it `shown` would hide the fixture's shown() used here.
    runCases("buttonProcessTTS", cases,
             [this](const Case& c, const std::string&) { EXPECT_EQ(shown("buttonPlayAudio"), !c.failed); });
}

TEST_F(FaultWorkflowTest, ImageFaultsShowTheMessageAndLeaveNoPicture) {
    startInRole("image_generation");
    openWindow();
    textView("scrolledwindowUserMessage").get_buffer()->set_text("A red square");
    ASSERT_TRUE(iterateUntil([this] { return sensitive("buttonSubmit"); }));

    std::vector<Case> cases = transportCases();
    // The image role puts its own words before each transport message. This runs before the cases
    // below are added, so those spell out the whole text themselves.
    for (Case& c : cases) {
        c.shown = "Error generating image: " + c.shown;
    }
    // Ten bytes including a zero, hence the explicit length; 200,000 times that is 2,000,000
    // bytes, again more than the limit allows. It need not be a real picture, as only the bytes of
    // the file are compared.
    const std::string picture = repeated(std::string("\x89PNG\r\n\x1a\n\0\xff", 10), 200000);
    const std::string pictureReply = R"({"data":[{"b64_json":)" + jsonQuoted(base64Of(picture)) + "}]}";
    // 0xc3 opens a two-byte character whose second byte never comes, so a replacement character is
    // expected here too.
    cases.push_back({"reply that is not JSON", "dall-e-3",
                     [this] { server.setFallbackReply(jsonReply("Service busy \xc3")); },
                     "Error generating image: Service busy \xef\xbf\xbd"});
    cases.push_back({"Gemini answered in words", geminiImageModel,
                     [this] {
                         server.setFallbackReply(
                             jsonReply(R"({"candidates":[{"content":{"parts":[{"text":"I cannot."}]}}]})"));
                     },
                     R"(Error generating image: {"candidates":[{"content":{"parts":[{"text":"I cannot."}]}}]})"});
    cases.push_back(
        {"broken base64", geminiImageModel,
         [this] {
             // The padding sign stands in the second place with data behind it, which base64 does
             // not allow.
             server.setFallbackReply(jsonReply(
                 R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png","data":"A=AA"}}]}}]})"));
         },
         "Error generating image: Failed to decode base64 image data."});
    cases.push_back({"output folder under a file",
                     "dall-e-3",
                     [this, pictureReply] {
                         // The reply holds a good picture, so the folder is the only thing that
                         // can go wrong.
                         server.setFallbackReply(jsonReply(pictureReply));
                         config.setValue("image_generation_file_path", blocker + "/more/picture.png");
                     },
                     "Error generating image: Failed to create directory: Not a directory",
                     true,
                     {},
                     [this] { config.setValue("image_generation_file_path", folder + "/picture.png"); }});
    auto limit = std::make_shared<std::unique_ptr<FileSizeLimit>>();
    cases.push_back({"disk refuses the picture",
                     "dall-e-3",
                     [this, limit, pictureReply] {
                         server.setFallbackReply(jsonReply(pictureReply));
                         *limit = std::make_unique<FileSizeLimit>(1u << 20);
                     },
                     "Error generating image: Failed to write image file.",
                     true,
                     {},
                     [limit] { limit->reset(); }});
    // Has to stay last: it shows that the same window still works after all the faults. Its
    // 2,000,000 bytes also could not be written if the size limit were still in place.
    cases.push_back({"after all that, a picture", "dall-e-3",
                     [this, pictureReply] { server.setFallbackReply(jsonReply(pictureReply)); },
                     "Image generated successfully.", false, picture});
    runCases("buttonSubmit", cases,
             [this](const Case& c, const std::string&) { EXPECT_EQ(shown("buttonShowImage"), !c.failed); });
}

// Without any Secret Service the window still starts, and requests use the keys of the settings file and of
// the environment. Run alone, on a bus where nothing answers (tests/CMakeLists.txt), so that libsecret here never
// meets the test keyring.
class FaultWorkflowWithoutSecretService : public FaultWorkflowTest {};

// The DISABLED_ prefix makes GoogleTest skip this in a normal run; it has to be asked for
// explicitly.
TEST_F(FaultWorkflowWithoutSecretService, DISABLED_KeysComeFromTheSettingsFileAndTheEnvironment) {
    // The fixture's keys went to the settings file; Gemini's comes from the environment instead.
    EXPECT_NE(readFile(configFolder() + "/Parlavox.ini").find("openai_api_key = test-openai-key"), std::string::npos);
    config.setValue("gemini_api_key", "");
    g_setenv("GEMINI_API_KEY", "env-gemini-key", TRUE);
    startInRole("translator");
    openWindow();

    server.setHandler("/v1/chat/completions", [](const RecordedRequest& request) {
        const auto at = request.body.find("<output_");
        // The answer must carry the same tag as the request. "<output_" has 8 characters, so for
        // "<output_ab12cd>" this yields "ab12cd", and the reply is wrapped in that tag.
        const std::string id = at == std::string::npos ? std::string() : request.body.substr(at + 8, 6);
        return jsonReply(R"({"choices":[{"message":{"content":"<output_)" + id + ">Dzie\xc5\x84 dobry</output_" + id +
                         R"(>"}}]})");
    });
    textView("scrolledwindowUserText").get_buffer()->set_text("Good morning");
    ASSERT_TRUE(iterateUntil([this] { return sensitive("buttonSubmit"); }));
    click("buttonSubmit");
    ASSERT_TRUE(
        iterateUntil([this] { return sensitive("buttonSubmit") && chatHistory().find("AI (") != std::string::npos; }));
    EXPECT_EQ(textView("scrolledwindowAIText").get_buffer()->get_text(true), "Dzie\xc5\x84 dobry");
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer test-openai-key");

    selectRole("image_generation");
    // SetUp registers two image models, so two tries are enough to reach Gemini's.
    for (guint i = 0; i < 2 && window->getCurrentAIModel() != geminiImageModel; ++i) {
        selectModel(i);
    }
    ASSERT_EQ(window->getCurrentAIModel(), geminiImageModel);
    server.setFallbackReply(
        jsonReply(R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png","data":")" +
                  std::string(tinyPngBase64) + R"("}}]}}]})"));
    textView("scrolledwindowUserMessage").get_buffer()->set_text("A red square");
    ASSERT_TRUE(iterateUntil([this] { return sensitive("buttonSubmit"); }));
    click("buttonSubmit");
    ASSERT_TRUE(iterateUntil([this] { return shown("buttonShowImage"); }));
    ASSERT_EQ(server.requestCount(), 2u);
    // Index 1 is the second request of this test; the first was the translation.
    EXPECT_EQ(server.requests()[1].header("x-goog-api-key"), "env-gemini-key");
    EXPECT_EQ(folderEntries(folder).size(), 1u);
    g_unsetenv("GEMINI_API_KEY");
}

TEST_F(FaultWorkflowTest, GarbledSettingsStillGiveAWorkingWindow) {
    config.addModel("Odd \xff name", "gpt-4.1-mini", "openai", "text");
    // One line for each kind of damage: binary bytes with a zero (hence the length 11), no equals
    // sign, a number too large, a negative one, one that is not a number, two equals signs, and a
    // line of 200,000 characters. The literal is split before "3" because the compiler would
    // otherwise read it as part of the hex escape.
    const std::string garbage = std::string("\xff\xfe\0binary\x01\n", 11) + "no equals sign\n" +
                                "ai_role_index = 99999999999999999999\n" + "interface_language_index = -1\n" +
                                "translation_language_index = \xff"
                                "3\n" +
                                "text_model_index = 1 = 2\n" + std::string(200000, 'x') + "\n";
    const std::string iniPath = configFolder() + "/Parlavox.ini";
    // The garbage goes in front, so the fixture's own settings can only be found by reading past
    // it.
    writeFile(iniPath, garbage + readFile(iniPath));
    const std::string rolePath = configFolder() + "/translator_config.ini";
    // Two kinds of broken UTF-8: a lead byte followed by "(" and a lone continuation byte.
    writeFile(rolePath, "ai_model_temperature = \xc3\x28\n\x80");
    openWindow();
    EXPECT_EQ(selectedText(widget<Gtk::DropDown>("dropdownAIRole")), "Translator");
    // The index -1 in the file selects the first language, and so does the unreadable one for the
    // translation.
    EXPECT_EQ(widget<Gtk::DropDown>("dropdownInterfaceLanguage").get_selected(), 0u);
    EXPECT_EQ(widget<Gtk::DropDown>("dropdownTranslationLanguage").get_selected(), 0u);
    EXPECT_EQ(window->getCurrentAIModel(), "gpt-4.1");
    // The model whose name is not valid UTF-8 is still offered next to the first.
    EXPECT_EQ(itemsOf(widget<Gtk::DropDown>("dropdownAIModel")).size(), 2u);

    server.setFallbackReply(jsonReply(R"({"choices":[{"message":{"content":"Bonjour"}}]})"));
    textView("scrolledwindowUserText").get_buffer()->set_text("Good morning");
    ASSERT_TRUE(iterateUntil([this] { return sensitive("buttonSubmit"); }));
    click("buttonSubmit");
    ASSERT_TRUE(
        iterateUntil([this] { return sensitive("buttonSubmit") && chatHistory().find("AI (") != std::string::npos; }));
    EXPECT_EQ(textView("scrolledwindowAIText").get_buffer()->get_text(true), "Bonjour");
    ASSERT_EQ(server.requestCount(), 1u);
    // The unreadable temperature is sent as 0.0, not left out.
    EXPECT_NE(server.requests()[0].body.find(R"("temperature":0.0,)"), std::string::npos) << server.requests()[0].body;

    // A choice rewrites its own line; the garbage stays as it was.
    widget<Gtk::DropDown>("dropdownTranslationLanguage").set_selected(2);
    settle();
    const std::string after = readFile(iniPath);
    // 26 bytes: the 11 binary ones and the 15 of "no equals sign" with its line break.
    EXPECT_TRUE(after.starts_with(std::string("\xff\xfe\0binary\x01\nno equals sign\n", 26)));
    // The line breaks on both sides prove that the whole line was replaced, with no rest of the
    // old value left.
    EXPECT_NE(after.find("\ntranslation_language_index = 2\n"), std::string::npos);
    EXPECT_NE(after.find("\n" + std::string(200000, 'x') + "\n"), std::string::npos);
    EXPECT_EQ(readFile(rolePath), "ai_model_temperature = \xc3\x28\n\x80");
}

TEST_F(FaultWorkflowTest, ConfigurationFolderThatCannotExistLeavesAWorkingWindow) {
    // Copied, because g_setenv() may invalidate the pointer that g_getenv() returned. The variable
    // must be set at this point, as a string cannot be made from a null pointer.
    const std::string saved = g_getenv("XDG_CONFIG_HOME");
    // The path leads through a regular file, so the folder cannot be created; set before the
    // window opens and reads its settings.
    g_setenv("XDG_CONFIG_HOME", (blocker + "/config").c_str(), TRUE);
    openWindow();
    // Nothing can be saved, so every choice lives for this session only.
    for (const std::string& role : AppCatalog().roleIds) {
        selectRole(role);
        EXPECT_EQ(window->getCurrentRole(), role);
    }
    selectInterfaceLanguage(2);
    EXPECT_EQ(widget<Gtk::DropDown>("dropdownInterfaceLanguage").get_selected(), 2u);
    textView("scrolledwindowUserText").get_buffer()->set_text("typed");
    // No model can be registered, so there is nothing to send.
    iterateFor(std::chrono::milliseconds(600));
    // Read after a fixed wait, since there is no event to wait for when the button is expected to
    // stay as it is.
    EXPECT_FALSE(sensitive("buttonSubmit"));
    window->close();
    iterateFor(std::chrono::milliseconds(50));
    // Checked after closing, so that anything saved on the way out is covered as well.
    EXPECT_EQ(readFile(blocker), "not a folder");
    g_setenv("XDG_CONFIG_HOME", saved.c_str(), TRUE);
}
