/*
 * Runs whole requests through the main window against a scripted server and checks what the user
 * sees while an answer is running, after it ends, and after it is stopped or breaks. A test gives
 * the server its handlers, opens the window, picks a role, types and clicks, then turns the main
 * loop with iterateUntil or settle until the window catches up. Half-finished answers are made
 * repeatable by holding back part of a stream until releaseStreams, or by stalling it for good.
 * The log is compared with its times replaced by TS, so that entries can be matched as plain text.
 */
#include "TextWorkflowSupport.h"

#include "communication/AppCommunication.h"
#include "layout/DropDownItems.h"
#include "mainwindow/ImagePreview.h"
#include "support/StreamingReplies.h"
#include "support/TestEnvironment.h"
#include "support/TodaysServices.h"
#include "support/XTestInput.h"

#include <gdk/gdkkeysyms.h>

#include <filesystem>
#include <thread>

using namespace parlavox_test;

namespace {

// What an answer leaves behind that the user can see: the output views and the last entry of the log.
struct Outcome {
    std::string output;
    std::string explanation;
    std::string lastEntry;
    // Compares the three strings, so one EXPECT_EQ covers both panes and the log entry.
    bool operator==(const Outcome&) const = default;
};

// Lets GoogleTest print both outcomes as text when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    return out << "[" << outcome.output << "|" << outcome.explanation << "|" << outcome.lastEntry << "]";
}

} // namespace

// Adds to the text workflow fixture a model for each kind of request used here and a folder of its
// own for the files that speech and image requests write. The helpers read the window's present
// state and do not wait, so callers turn the main loop first.
class RunningRequestTest : public TextWorkflowFixture {
protected:
    // GoogleTest builds a new fixture object for each test, so this runs once per test. The
    // configured speech and picture paths lie in this folder, which lets an empty folder stand for
    // "no file left behind".
    std::string folder = makeTempFolder("parlavox-running-");
    XTestInput input;

    // The models and paths are set here, before a test calls openWindow.
    void SetUp() override {
        TextWorkflowFixture::SetUp();
        config.addModel("Claude", "claude-sonnet-4-6", "claude_ai", "text");
        config.addModel("Gemini", "gemini-3.5-flash", "google_gemini", "text");
        config.addModel("Voice", "gpt-4o-mini-tts", "openai", "tts");
        config.addModel("Painter", "dall-e-3", "openai", "image_generation");
        config.setValue("tts_audio_file_path", folder + "/speech.mp3");
        config.setValue("image_generation_file_path", folder + "/picture.png");
    }

    // The streams are released first because a failed ASSERT leaves a test before its own
    // releaseStreams, with a reply still held. Streaming is turned on again since a test may end
    // with it off.
    void TearDown() override {
        server.releaseStreams();
        TextWorkflowFixture::TearDown();
        config.setValue("openai_api_key", "");
        config.setStreamAnswers(true);
        removeTree(folder);
    }

    // A failing ASSERT here returns from this helper only. The failure is recorded, but the
    // calling test goes on with whichever model was selected before.
    void selectModelNamed(const std::string& name) {
        ASSERT_TRUE(selectItemWithText(widget<Gtk::DropDown>("dropdownAIModel"), name)) << name;
        settle();
    }

    RequestWaitBar& waitBar(bool speech) { return window->getRequestWaitBar(speech); }

    // The teacher's answer is read from the blackboard, the others' from the AI text pane. The
    // programmer role answers in the log, so its panes count as empty whatever they hold. The last
    // entry runs from the last "AI (TS)" to the end of the log: "User (TS):\n\nHi\n\nAI
    // (TS):\n\nHello" gives "AI (TS):\n\nHello". A log without an answer gives an empty string.
    Outcome outcome(const std::string& role) {
        const bool blackboard = role == "teacher";
        const std::string log = historyWithoutTimes();
        return {role == "programmer" ? "" : textOf(blackboard ? "scrolledwindowBlackboard" : "scrolledwindowAIText"),
                role == "programmer" ? "" : textOf("scrolledwindowAIExplanation"),
                log.rfind("AI (TS)") == std::string::npos ? "" : log.substr(log.rfind("AI (TS)"))};
    }

    // Reads the widget's own visible flag. It can be true while a parent is hidden.
    bool shown(std::string_view name) { return window->getNamedWidget(name)->get_visible(); }
    // Throws if the folder itself is gone, so it must not be called after removeTree.
    bool folderIsEmpty() { return std::filesystem::is_empty(folder); }

    // The answer after the log's last user entry, without its header; empty when there is none yet.
    std::string answerInLogSoFar() {
        // The search starts at the last user entry so that an answer to an earlier request is not
        // taken for this one. Without a user entry, as after the log is cleared, it starts at the
        // beginning. The 10 skipped characters are the header "AI (TS):" (8) and its two newlines.
        const std::string log = historyWithoutTimes();
        const auto user = log.rfind("User (TS):\n\n");
        const auto entry = log.find("AI (TS):\n\n", user == std::string::npos ? 0 : user);
        return entry == std::string::npos ? std::string() : log.substr(entry + 10);
    }
};

// The answer appears while the service writes it, and once the stream ends the window holds exactly what the
// same answer sent whole leaves behind.
TEST_F(RunningRequestTest, StreamedAnswersShowWhileWrittenAndEndLikeWholeOnes) {
    // The three providers each stream in their own format, and the last case adds a role whose
    // answer goes to the log instead of the panes. The input column is needed because the
    // translator is typed into a different view from the other roles.
    const struct {
        const char* provider;
        const char* model;
        const char* modelName;
        const char* role;
        const char* input;
    } cases[] = {
        {"openai", "gpt-4.1", "GPT", "translator", "scrolledwindowUserText"},
        {"claude_ai", "claude-sonnet-4-6", "Claude", "translator", "scrolledwindowUserText"},
        {"google_gemini", "gemini-3.5-flash", "Gemini", "teacher", "scrolledwindowUserMessage"},
        {"openai", "gpt-4.1", "GPT", "programmer", "scrolledwindowUserMessage"},
    };
    const std::string output = "Dzień dobry, świecie! Miłego dnia.";
    const std::string explanation = "A friendly greeting, then a wish.";
    openWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.provider) + " " + c.role);
        selectRole(c.role);
        selectModelNamed(c.modelName);
        const std::string provider = c.provider;
        // One handler serves both runs and decides by the request: a stream is asked for either by
        // "stream":true in the body or by streamGenerateContent in the path, and anything else
        // gets a whole JSON document. The tag id comes from the request body, so the reply carries
        // the tags that this request expects.
        const auto answer = [&](const RecordedRequest& request) {
            const std::string text = taggedReply(tagIdIn(request.body), output, explanation);
            if (request.body.find("\"stream\":true") == std::string::npos &&
                request.path.find("streamGenerateContent") == std::string::npos) {
                return jsonReply(documentOf(provider, text));
            }
            // The cut at half the byte count pays no heed to content, so it can fall inside an
            // event or even inside a multi-byte letter such as "ń". The reader has to cope with
            // both.
            const std::string stream = streamOf(provider, textPieces(text, 4));
            // The second half waits until the test has seen the first.
            std::vector<StreamWrite> writes = cutInto(stream, {0, stream.size() / 2}, std::chrono::milliseconds(0));
            // Only the last write is held. The first half goes out at once, and the rest follows
            // releaseStreams.
            writes.back().waitForRelease = true;
            return streamedReply(writes);
        };
        for (const bool streamed : {true, false}) {
            server.setHandler(chatPathOf(provider, c.model, streamed), answer);
        }
        // Has to be set in every pass, because the second half of the previous one turned
        // streaming off.
        config.setStreamAnswers(true);
        typeAndWaitFor(c.input, "Good morning");
        click("buttonSubmit");
        // For the programmer role the sign of a started answer is its header in the log, for the
        // others the first word in the pane.
        const bool logOnly = std::string(c.role) == "programmer";
        const std::string firstWords = logOnly ? "AI (" : "Dzień";
        ASSERT_TRUE(iterateUntil(
            [&]() { return (logOnly ? history() : outcome(c.role).output).find(firstWords) != std::string::npos; }));
        EXPECT_TRUE(waitBar(false).isShowingRequest());
        EXPECT_NE(waitBar(false).labelWaiting.get_text().raw().find(c.modelName), std::string::npos)
            << waitBar(false).labelWaiting.get_text();
        EXPECT_FALSE(shown("buttonSubmit"));
        // What is shown so far must be a beginning of the final output, so a stray tag or a broken
        // letter fails here. In the log the answer is the text after the last blank line, which
        // works because the output has no blank line of its own.
        EXPECT_TRUE(
            output.starts_with(logOnly ? history().substr(history().rfind("\n\n") + 2) : outcome(c.role).output));
        server.releaseStreams();
        // The start button being back and usable is the sign that the request has ended.
        ASSERT_TRUE(iterateUntil([&]() { return shown("buttonSubmit") && sensitive("buttonSubmit"); }));
        settle();
        const Outcome streamed = outcome(c.role);
        EXPECT_FALSE(waitBar(false).isShowingRequest());

        // The second run sends the same input again without retyping it, now asking for the answer
        // in one piece.
        config.setStreamAnswers(false);
        // Counted before the click, so that the wait below is for this request and not for one
        // already recorded.
        const std::size_t before = server.requestCount();
        click("buttonSubmit");
        ASSERT_TRUE(server.waitForRequests(before + 1));
        EXPECT_EQ(server.requests().back().body.find("\"stream\""), std::string::npos);
        ASSERT_TRUE(iterateUntil([&]() { return shown("buttonSubmit") && sensitive("buttonSubmit"); }));
        settle();
        EXPECT_EQ(streamed, outcome(c.role));
        // Equality alone would also hold if both runs had gone wrong in the same way, so the text
        // itself is checked too.
        EXPECT_NE(streamed.lastEntry.find(output), std::string::npos);
    }
}

// Stop (and Escape) ends a request of any kind at once: the log says so, no file is left, the start button is back.
TEST_F(RunningRequestTest, StopEndsEveryKindOfRequestAndLeavesNoFile) {
    // The image case is stopped with the Escape key, the other two with the Stop button.
    const struct {
        const char* role;
        const char* input;
        const char* button;
        const char* path;
        bool escape;
    } cases[] = {
        {"translator", "scrolledwindowUserText", "buttonSubmit", chatPath, false},
        {"image_generation", "scrolledwindowUserMessage", "buttonSubmit", "/v1/images/generations", true},
        {"speaker", "scrolledwindowUserText", "buttonProcessTTS", "/v1/audio/speech", false},
    };
    // Sends the opening tag and "Dzie", then stalls with the connection open, so the request
    // cannot end by itself and Stop has to end it.
    server.setHandler(chatPath, [](const RecordedRequest& request) {
        std::vector<StreamWrite> writes = {{streamOf("openai", {"<output_" + tagIdIn(request.body) + ">Dzie"}, false)},
                                           {"", std::chrono::milliseconds(0), true}};
        return streamedReply(writes, StreamEnding::Stall);
    });
    for (const char* path : {"/v1/images/generations", "/v1/audio/speech"}) {
        // The 60 seconds are far longer than the 5 allowed below for the worker to finish, so a
        // request that ignored Stop would fail the test instead of ending through its reply.
        server.setHandler(path, [](const RecordedRequest&) { return delayedReply(std::chrono::seconds(60)); });
    }
    openWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        selectRole(c.role);
        typeAndWaitFor(c.input, "Good morning", c.button);
        const std::size_t before = server.requestCount();
        click(c.button);
        ASSERT_TRUE(server.waitForRequests(before + 1));
        const bool speech = std::string(c.role) == "speaker";
        ASSERT_TRUE(waitBar(speech).isShowingRequest());
        EXPECT_FALSE(shown(c.button));
        // Escape is sent as a real key press, which needs XTest. Where that is not available the
        // case falls back to the button.
        if (c.escape && input.available()) {
            input.pressKeys({GDK_KEY_Escape});
            // A key press reaches the window through the main loop, so this branch has to wait.
            EXPECT_TRUE(iterateUntil([&]() { return !waitBar(speech).isShowingRequest(); }));
        } else {
            // The signal's handlers run before this call returns, so the checks below need no turn
            // of the main loop.
            g_signal_emit_by_name(waitBar(speech).buttonStop.gobj(), "clicked");
        }
        EXPECT_FALSE(waitBar(speech).isShowingRequest());
        EXPECT_TRUE(shown(c.button));
        EXPECT_TRUE(iterateUntil([&]() { return sensitive(c.button); }));
        EXPECT_TRUE(historyWithoutTimes().ends_with("AI (TS):\n\nRequest stopped.")) << historyWithoutTimes();
        // Waits for the worker to be gone before the log and the folder are looked at again.
        // Anything it still sent or wrote late would then show up.
        EXPECT_TRUE(iterateUntil([]() { return AppCommunication::liveCount() == 0; }, std::chrono::seconds(5)));
        settle();
        EXPECT_TRUE(historyWithoutTimes().ends_with("AI (TS):\n\nRequest stopped.")) << historyWithoutTimes();
        EXPECT_TRUE(folderIsEmpty());
    }
}

// The image role shows the picture it made, and keeps showing it after a round trip to another role.
TEST_F(RunningRequestTest, TheImageRoleShowsItsLastPicture) {
    server.setHandler("/v1/images/generations", [](const RecordedRequest&) {
        return jsonReply(R"({"created":1,"data":[{"b64_json":")" + std::string(tinyPngBase64) + R"("}]})");
    });
    openWindow();
    selectRole("image_generation");
    EXPECT_FALSE(shown("boxImagePreview"));
    typeAndWaitFor("scrolledwindowUserMessage", "A lighthouse");
    click("buttonSubmit");
    // The same widget is checked across the role changes below, so the reference is taken once.
    auto& preview = widget<ImagePreview>("boxImagePreview");
    ASSERT_TRUE(iterateUntil([&]() { return preview.hasPicture(); }));
    EXPECT_TRUE(preview.get_visible());
    // Only the start of the path is compared, which accepts whatever is added after "picture".
    EXPECT_TRUE(preview.getFile().starts_with(folder + "/picture"));
    EXPECT_TRUE(preview.labelFileName.get_text().raw().starts_with("picture"));

    selectRole("translator");
    EXPECT_FALSE(preview.get_visible());
    selectRole("image_generation");
    ASSERT_TRUE(iterateUntil([&]() { return preview.hasPicture(); }));
    EXPECT_TRUE(preview.get_visible());
}

// A stream that breaks keeps what arrived in the panes and the log, marked with the reason.
TEST_F(RunningRequestTest, ABrokenStreamKeepsWhatArrived) {
    // The output tag is never closed before the connection drops, so the text shown must come from
    // the unfinished part, with the tag left out and both pieces joined.
    server.setHandler(chatPath, [](const RecordedRequest& request) {
        const std::string id = tagIdIn(request.body);
        return streamedReply({{streamOf("openai", {"<output_" + id + ">Dzień dobry, ", "świecie"}, false)}},
                             StreamEnding::Drop);
    });
    openWindow();
    typeAndWaitFor("scrolledwindowUserText", "Good morning");
    click("buttonSubmit");
    // Waits for the note itself, since the note is what marks the answer as broken.
    ASSERT_TRUE(iterateUntil([&]() { return history().find("answer cut off") != std::string::npos; }));
    settle();
    EXPECT_EQ(textOf("scrolledwindowAIText"), "Dzień dobry, świecie");
    const std::string log = historyWithoutTimes();
    EXPECT_TRUE(log.ends_with("AI (TS):\n\nDzień dobry, świecie\n\n(answer cut off: Connection closed before the "
                              "answer was complete)"))
        << log;
    EXPECT_TRUE(shown("buttonSubmit"));
}

// Whatever re-shows the asking role while its answer streams (leaving it and coming back, a language change, a
// settings change) keeps the answer so far and the waiting line, and the answer still ends whole: in the panes, or
// for a role that answers in its log, as one entry there (the live one is not left behind).
TEST_F(RunningRequestTest, AnAnswerStreamingWhileTheRoleIsShownAgainEndsWhole) {
    // Half of the stream is held back, so each interruption happens while the answer is certainly
    // unfinished.
    server.setHandler(chatPath, [](const RecordedRequest& request) {
        const std::string stream =
            streamOf("openai", textPieces(taggedReply(tagIdIn(request.body), "Dzień dobry", "A greeting."), 4));
        std::vector<StreamWrite> writes = cutInto(stream, {0, stream.size() / 2}, std::chrono::milliseconds(0));
        writes.back().waitForRelease = true;
        return streamedReply(writes);
    });
    // Each entry disturbs the window in one way while the answer runs. The role is passed in so
    // that the first one can come back to it.
    const struct {
        const char* name;
        std::function<void(const std::string& role)> interrupt;
        const char* waitingLine; // how the waiting line begins afterwards
    } interruptions[] = {
        {"role left and shown again",
         [&](const std::string& role) {
             // While another role is shown, the waiting line must be hidden and the start button
             // offered, although the first request is still running.
             selectRole("teacher");
             EXPECT_FALSE(waitBar(false).isShowingRequest());
             EXPECT_TRUE(shown("buttonSubmit"));
             selectRole(role);
         },
         "Waiting for GPT"},
        {"language changed", [&](const std::string&) { selectInterfaceLanguage(1); }, "Czekam na GPT"},
        {"model changed", [&](const std::string&) { selectModelNamed("GPT mini"); }, "Waiting for GPT"},
        {"settings changed",
         [&](const std::string&) {
             // Sends the dialog's signal directly, so the window reacts as to a change of settings
             // without the dialog being opened.
             window->getSettingsDialog().signalSettingsChanged.emit();
             settle();
         },
         "Waiting for GPT"},
    };
    config.addModel("GPT mini", "gpt-4.1-mini", "openai", "text");
    openWindow();
    for (const char* role : {"translator", "programmer"}) {
        const bool logOnly = std::string(role) == "programmer";
        // What the role shows of its answer so far (in the log: of this request's answer, not an earlier one).
        const auto answerSoFar = [&]() { return logOnly ? answerInLogSoFar() : textOf("scrolledwindowAIText"); };
        for (const auto& interruption : interruptions) {
            SCOPED_TRACE(std::string(role) + ", " + interruption.name);
            // Undoes what the previous interruption left, such as the second language or the other
            // model.
            selectInterfaceLanguage(0);
            selectRole(role);
            selectModelNamed("GPT");
            // Counts the answer headers in the log. The log grows from case to case, so the test
            // compares the count with the one taken before the request: exactly one more means
            // that the live entry was replaced and not joined by a second.
            const auto answersInLog = [&]() {
                const std::string log = historyWithoutTimes();
                std::size_t count = 0;
                for (auto at = log.find("AI (TS)"); at != std::string::npos; at = log.find("AI (TS)", at + 1)) {
                    ++count;
                }
                return count;
            };
            const std::size_t answersBefore = answersInLog();
            typeAndWaitFor(logOnly ? "scrolledwindowUserMessage" : "scrolledwindowUserText", "Good morning");
            click("buttonSubmit");
            // The interruption must come after the first words are shown, or there would be no
            // answer so far to keep.
            ASSERT_TRUE(iterateUntil([&]() { return !answerSoFar().empty(); }));
            interruption.interrupt(role);
            EXPECT_TRUE(waitBar(false).isShowingRequest());
            EXPECT_TRUE(waitBar(false).labelWaiting.get_text().raw().starts_with(interruption.waitingLine))
                << waitBar(false).labelWaiting.get_text();
            EXPECT_FALSE(shown("buttonSubmit"));
            EXPECT_TRUE(std::string("Dzień dobry").starts_with(answerSoFar())) << answerSoFar();
            // Needed beside the check above, because an empty text is a beginning of any string
            // and would pass there.
            EXPECT_FALSE(answerSoFar().empty());
            server.releaseStreams();
            ASSERT_TRUE(iterateUntil([&]() { return shown("buttonSubmit") && sensitive("buttonSubmit"); }));
            settle();
            if (logOnly) {
                const std::string log = historyWithoutTimes();
                EXPECT_TRUE(log.ends_with("AI (TS):\n\nDzień dobry")) << log;
                EXPECT_EQ(answersInLog(), answersBefore + 1) << log;
            } else {
                EXPECT_EQ(textOf("scrolledwindowAIText"), "Dzień dobry");
                EXPECT_EQ(textOf("scrolledwindowAIExplanation"), "A greeting.");
            }
        }
    }
}

// Stop keeps what a role that answers in its log has of the answer, under the answer's header, whatever happened to
// the window while it streamed: a round trip to another role, a language, model or settings change (the last three
// leave the answer in the log all along), or Clear (the answer comes back at Stop as an entry of its own).
TEST_F(RunningRequestTest, StopKeepsTheAnswerSoFarInTheLog) {
    // The whole of "Dzień dobry" arrives, but the stream then stalls without closing the tag, so
    // for the window the answer stays unfinished until Stop.
    server.setHandler(chatPath, [](const RecordedRequest& request) {
        std::vector<StreamWrite> writes = {
            {streamOf("openai", {"<output_" + tagIdIn(request.body) + ">Dzień dobry"}, false)},
            {"", std::chrono::milliseconds(0), true}};
        return streamedReply(writes, StreamEnding::Stall);
    });
    const struct {
        const char* name;
        std::function<void()> interrupt;
        int language; // of the stop note
        bool clearsLog;
    } cases[] = {
        {"nothing", []() {}, 0, false},
        {"role left and shown again",
         [&]() {
             selectRole("teacher");
             selectRole("programmer");
         },
         0, false},
        {"language changed", [&]() { selectInterfaceLanguage(1); }, 1, false},
        {"model changed", [&]() { selectModelNamed("GPT mini"); }, 0, false},
        {"settings changed",
         [&]() {
             window->getSettingsDialog().signalSettingsChanged.emit();
             settle();
         },
         0, false},
        {"log cleared",
         [&]() {
             click("buttonClearChatHistory");
             settle();
         },
         0, true},
    };
    config.addModel("GPT mini", "gpt-4.1-mini", "openai", "text");
    openWindow();
    // Chosen once for all cases, since the one that leaves the role also returns to it. Language
    // and model are reset in each pass instead.
    selectRole("programmer");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        selectInterfaceLanguage(0);
        selectModelNamed("GPT");
        typeAndWaitFor("scrolledwindowUserMessage", "Good morning");
        click("buttonSubmit");
        // The text comes in a single write, so the test can wait for exactly this answer and not
        // just for its beginning.
        ASSERT_TRUE(iterateUntil([&]() { return answerInLogSoFar() == "Dzień dobry"; })) << historyWithoutTimes();
        c.interrupt();
        // A cleared log has no answer to show until Stop writes it back.
        if (!c.clearsLog) {
            EXPECT_EQ(answerInLogSoFar(), "Dzień dobry") << historyWithoutTimes();
        }
        ASSERT_TRUE(waitBar(false).isShowingRequest());
        g_signal_emit_by_name(waitBar(false).buttonStop.gobj(), "clicked");
        // The stop note is expected in the language selected when Stop is pressed, so the language
        // case looks for the text of language 1.
        const std::string entry = "AI (TS):\n\nDzień dobry\n\n" + AppTexts().getText(c.language, "request_stopped");
        // Used right after Stop and again once the worker is gone, to show that nothing is added
        // or changed late. After Clear the log must hold this entry and nothing else, not even the
        // question; otherwise the question must stand directly before it.
        const auto expectEntry = [&]() {
            const std::string log = historyWithoutTimes();
            if (c.clearsLog) {
                EXPECT_EQ(log, entry);
            } else {
                EXPECT_TRUE(log.ends_with("User (TS):\n\nGood morning\n\n" + entry)) << log;
            }
        };
        expectEntry();
        EXPECT_TRUE(iterateUntil([]() { return AppCommunication::liveCount() == 0; }, std::chrono::seconds(5)));
        settle();
        expectEntry();
        EXPECT_FALSE(waitBar(false).isShowingRequest());
        EXPECT_TRUE(shown("buttonSubmit"));
    }
}

// A result already on its way to the window when Stop is pressed or the window closes (its worker was past its last
// look at the cancellable) is dropped, and the file it wrote goes with it.
TEST_F(RunningRequestTest, AResultStoppedOnItsWayLeavesNoFile) {
    server.setHandler("/v1/images/generations", [](const RecordedRequest&) {
        return jsonReply(R"({"created":1,"data":[{"b64_json":")" + std::string(tinyPngBase64) + R"("}]})");
    });
    // The body need not be playable, because the test only needs a file to be written.
    server.setHandler("/v1/audio/speech", [](const RecordedRequest&) {
        ScriptedReply reply;
        reply.contentType = "audio/mpeg";
        reply.body = "ID3 not really audio";
        return reply;
    });
    const struct {
        const char* role;
        const char* input;
        const char* button;
    } cases[] = {
        {"image_generation", "scrolledwindowUserMessage", "buttonSubmit"},
        {"speaker", "scrolledwindowUserText", "buttonProcessTTS"},
    };
    for (const auto& c : cases) {
        // Both ways of dropping a waiting result are tried for each role, each in a window of its
        // own.
        for (const bool closeWindow : {false, true}) {
            SCOPED_TRACE(std::string(c.role) + (closeWindow ? ", window closed" : ", stopped"));
            // Whatever an earlier case left does not hide what this one leaves.
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                std::filesystem::remove_all(entry.path());
            }
            openWindow();
            selectRole(c.role);
            typeAndWaitFor(c.input, "Good morning", c.button);
            click(c.button);
            // The main loop does not turn until Stop: once the worker is gone, its result waits on the channel.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Sleeps between looks and does not use iterateUntil, which would turn the main loop
            // and deliver the result too early. The deadline keeps a stuck worker from hanging the
            // test, and the assertion after the loop then reports it.
            while (AppCommunication::liveCount() > 0 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_EQ(AppCommunication::liveCount(), 0);
            // Shows that the worker did write its file. Without this, the empty folder checked
            // later would prove nothing.
            ASSERT_FALSE(folderIsEmpty());
            const bool speech = std::string(c.role) == "speaker";
            // The worker has finished, but the window has not heard of it and still shows the
            // request as running.
            ASSERT_TRUE(waitBar(speech).isShowingRequest());
            if (closeWindow) {
                // The file must be gone as soon as close returns, so the main loop is not turned
                // before the check.
                window->close();
                EXPECT_TRUE(folderIsEmpty());
            } else {
                g_signal_emit_by_name(waitBar(speech).buttonStop.gobj(), "clicked");
                // Turns the main loop so that the waiting result is taken up, which is the moment
                // it must be dropped and not shown.
                settle();
                EXPECT_TRUE(folderIsEmpty());
                EXPECT_TRUE(historyWithoutTimes().ends_with("AI (TS):\n\nRequest stopped.")) << historyWithoutTimes();
                EXPECT_TRUE(shown(c.button));
                EXPECT_FALSE(shown(speech ? "buttonPlayAudio" : "buttonShowImage"));
            }
            // Names the window fixture's own version on purpose. This class's TearDown would also
            // remove the folder that the next case writes to.
            MainWindowFixture::TearDown();
        }
    }
}
