// Text requests from the real main window: Submit, the request that reaches a loopback provider, and how the
// answer is shown in the panes and the chat history.
#include "TextWorkflowSupport.h"

#include "communication/AppCommunication.h"

using namespace parlavox_test;

// Scripts a provider reply, fills the window's views, clicks a start button and then checks the
// request body, the panes and the chat log. Typing enables the button only after a delayed check,
// and the button coming back after a click is the usual sign that the answer has been shown.
// Replies have to carry the six-character tag id found in the request, so the handlers read it
// from the body they receive. Time stamps are replaced by TS before log texts are compared.
class TextWorkflowTest : public TextWorkflowFixture {};

TEST_F(TextWorkflowTest, TranslationGoesOutAndItsAnswerFillsPanesAndHistory) {
    openWindow();
    ASSERT_EQ(window->getCurrentRole(), "translator");
    answerWith("Dzień dobry, Zoë", "A common greeting.");
    widget<Gtk::DropDown>("dropdownTranslationLanguage").set_selected(1);
    // The drop-down follows the catalog's order, so position 1 there and index 1 here mean the
    // same language.
    const std::string target = AppCatalog().translationLanguages.at(1);

    EXPECT_FALSE(sensitive("buttonSubmit"));
    typeAndWaitFor("scrolledwindowUserText", "Good morning, Zoë");
    type("scrolledwindowUserMessage", "Keep it short");
    // A plain click instead of submitAndWait, because the log is checked between the click and the
    // answer.
    click("buttonSubmit");
    // The user's entry is there at once, the button waits for the answer.
    EXPECT_EQ(historyWithoutTimes(), "User (TS):\n\nKeep it short");
    EXPECT_FALSE(sensitive("buttonSubmit"));
    ASSERT_TRUE(iterateUntil([&]() { return sensitive("buttonSubmit"); }, std::chrono::seconds(20)));

    ASSERT_EQ(server.requestCount(), 1u);
    const std::string body = server.requests().front().body;
    CommunicationRequestData expected;
    expected.aiRole = AiRole::Translator;
    expected.aiModel = "gpt-4.1";
    expected.interfaceLanguage = "English";
    expected.translationLanguage = target;
    expected.userText = "Good morning, Zoë";
    expected.userMessage = "Keep it short";
    // The expected prompt is composed with the tag id taken from the sent body, so an id that
    // differs from run to run cannot fail the comparison.
    EXPECT_EQ(userContentOf(body), expectedUserContent(expected, body));
    // Looks for the language name on its own, because the expected text above comes from the
    // program's own composer and would share a mistake made there.
    EXPECT_NE(body.find(target), std::string::npos);

    EXPECT_EQ(textOf("scrolledwindowAIText"), "Dzień dobry, Zoë");
    EXPECT_EQ(textOf("scrolledwindowAIExplanation"), "A common greeting.");
    EXPECT_EQ(historyWithoutTimes(), "User (TS):\n\nKeep it short\n\n"
                                     "AI (TS):\n\nHere is my translation:\n\nDzień dobry, Zoë\n\n"
                                     "Here is my explanation:\n\nA common greeting.");
    EXPECT_TRUE(sensitive("buttonClearChatHistory"));
}

TEST_F(TextWorkflowTest, AnExplanationThatReadsErrorIsStillAnAnswer) {
    // A model may well explain a translation with the single word "error".
    openWindow();
    answerWith("Błąd", "error");
    typeAndWaitFor("scrolledwindowUserText", "Error");
    submitAndWait();
    EXPECT_EQ(textOf("scrolledwindowAIText"), "Błąd");
    EXPECT_EQ(textOf("scrolledwindowAIExplanation"), "error");
    EXPECT_NE(historyWithoutTimes().find("Here is my translation:\n\nBłąd\n\nHere is my explanation:\n\nerror"),
              std::string::npos);
}

TEST_F(TextWorkflowTest, FailedTranslationShowsTheMessageAndLeavesNoOldOutput) {
    openWindow();
    answerWith("first", "fine");
    typeAndWaitFor("scrolledwindowUserText", "Hello");
    submitAndWait();
    ASSERT_EQ(textOf("scrolledwindowAIText"), "first");

    // Replaces the handler for the same path, so the second click meets a 503 while the first
    // answer is still in the panes.
    server.setHandler(chatPath, [](const RecordedRequest&) { return jsonReply(R"({"error":"overloaded"})", 503); });
    submitAndWait();
    const std::string message = R"(HTTP Error 503: {"error":"overloaded"})";
    // The output pane must be emptied; otherwise "first" would look like the result of the failed
    // request.
    EXPECT_EQ(textOf("scrolledwindowAIText"), "");
    EXPECT_EQ(textOf("scrolledwindowAIExplanation"), message);
    const std::string log = historyWithoutTimes();
    // rfind skips the first exchange and finds the newest user entry. The message view is empty,
    // so the blank line after the heading and the one before "AI" meet as four line breaks.
    EXPECT_EQ(log.substr(log.rfind("User (TS)")), "User (TS):\n\n\n\nAI (TS):\n\n" + message);
}

TEST_F(TextWorkflowTest, TeacherWritesOnTheBlackboardAndSendsTheConversation) {
    openWindow();
    selectRole("teacher");
    answerWith("verb = action word", "Verbs say what happens.");
    // With the chat context switched on, the request carries the log as well as the message.
    widget<Gtk::CheckButton>("checkbuttonChatContext").set_active(true);
    ASSERT_TRUE(widget<Gtk::CheckButton>("checkbuttonChatContext").get_active());
    typeAndWaitFor("scrolledwindowUserMessage", "What is a verb?");
    click("buttonSubmit");
    // Read before the main loop runs again, so the log ends with the user's entry and cannot hold
    // the answer yet.
    const std::string entry = history();
    ASSERT_TRUE(iterateUntil([&]() { return sensitive("buttonSubmit"); }, std::chrono::seconds(20)));

    const std::string body = server.requests().back().body;
    CommunicationRequestData expected;
    expected.aiRole = AiRole::Teacher;
    expected.aiModel = "gpt-4.1";
    expected.interfaceLanguage = "English";
    expected.translationLanguage = AppCatalog().translationLanguages.at(0);
    expected.userMessage = "What is a verb?";
    // The whole log, ending with the entry of this very click.
    expected.chatHistory = entry;
    EXPECT_EQ(userContentOf(body), expectedUserContent(expected, body));

    // For this role the tagged output goes to the blackboard and the explanation to its own pane.
    EXPECT_EQ(textOf("scrolledwindowBlackboard"), "verb = action word");
    EXPECT_EQ(textOf("scrolledwindowTeacherExplanation"), "Verbs say what happens.");
    EXPECT_EQ(historyWithoutTimes(), "User (TS):\n\nWhat is a verb?\n\nAI (TS):\n\nPlease watch the blackboard:\n\n"
                                     "verb = action word\n\nHere is my explanation:\n\nVerbs say what happens.");
}

// While a role's request runs its Submit gives way to the waiting line, whatever is typed meanwhile; the answer
// lands once.
TEST_F(TextWorkflowTest, ARoleStartsNoSecondRequestWhileItsFirstRuns) {
    openWindow();
    server.setHandler(chatPath, [](const RecordedRequest& request) {
        ScriptedReply reply = jsonReply(openAIReply(taggedReply(tagIdIn(request.body), "SLOW", "")));
        // The delay of 1500 ms keeps the request running through the typing and the 700 ms wait
        // below.
        reply.mode = ScriptedReply::Mode::Delayed;
        reply.delay = std::chrono::milliseconds(1500);
        return reply;
    });
    typeAndWaitFor("scrolledwindowUserText", "slow one");
    click("buttonSubmit");
    // New text sets off the delayed check again, which must not bring Submit back while the
    // request runs.
    type("scrolledwindowUserText", "fast one");
    // Past the re-check that follows typing.
    iterateFor(std::chrono::milliseconds(700));
    EXPECT_FALSE(window->getNamedWidget("buttonSubmit")->get_visible());
    EXPECT_TRUE(window->getRequestWaitBar(false).isShowingRequest());
    // Waits for the text in the log rather than for the button, then runs the loop a little longer
    // so that an answer added twice would show up.
    ASSERT_TRUE(iterateUntil([&]() { return history().find("SLOW") != std::string::npos; }, std::chrono::seconds(20)));
    iterateFor(std::chrono::milliseconds(200));

    // Both the user message and the explanation are empty, yet their headings are written, so the
    // log ends in two line breaks.
    EXPECT_EQ(historyWithoutTimes(), "User (TS):\n\n\n\n"
                                     "AI (TS):\n\nHere is my translation:\n\nSLOW\n\nHere is my explanation:\n\n");
    EXPECT_TRUE(window->getNamedWidget("buttonSubmit")->get_visible());
    EXPECT_TRUE(sensitive("buttonSubmit"));
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(TextWorkflowTest, AnAnswerForAClosedOrDestroyedWindowGoesNowhere) {
    server.setHandler(chatPath, [](const RecordedRequest& request) {
        ScriptedReply reply = jsonReply(openAIReply(taggedReply(tagIdIn(request.body), "late", "")));
        // The 400 ms delay leaves time to close or destroy the window before the reply is sent.
        reply.mode = ScriptedReply::Mode::Delayed;
        reply.delay = std::chrono::milliseconds(400);
        return reply;
    });
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        openWindow();
        typeAndWaitFor("scrolledwindowUserText", "Hello");
        // The server keeps counting over both passes, so the wait below is for one request more
        // than before, not for a fixed total.
        const std::size_t before = server.requestCount();
        click("buttonSubmit");
        // The request must have reached the server before the window goes, or the late answer
        // would not be tested.
        ASSERT_TRUE(server.waitForRequests(before + 1));
        if (destroy) {
            // Destroys the window object, while close() in the other branch leaves the object held
            // by the fixture.
            window.reset();
        } else {
            window->close();
        }
        // The worker finishes and reports after the window has gone.
        ASSERT_TRUE(iterateUntil([]() { return AppCommunication::liveCount() == 0; }, std::chrono::seconds(20)));
        iterateFor(std::chrono::milliseconds(100));
        // Called by hand to make room for the next pass. GoogleTest calls it once more at the end,
        // so it has to stand repeated calls, and SetUp is not run in between.
        TearDown();
    }
}

TEST_F(TextWorkflowTest, TranslationTargetAndModelAreKeptAcrossARestart) {
    // Registered after the model from SetUp, so it takes position 1 in the model list.
    config.addModel("Other", "gpt-4.1-mini", "openai", "text");
    openWindow();
    widget<Gtk::DropDown>("dropdownTranslationLanguage").set_selected(2);
    widget<Gtk::DropDown>("dropdownAIModel").set_selected(1);
    settle();
    window->close();
    // Takes the first window down without a new SetUp, so the next one starts from the settings
    // the first has saved.
    TearDown();

    openWindow();
    // A fresh window starts at position 0 in both lists, so 2 and 1 can only come from the saved
    // choice.
    EXPECT_EQ(widget<Gtk::DropDown>("dropdownTranslationLanguage").get_selected(), 2u);
    EXPECT_EQ(widget<Gtk::DropDown>("dropdownAIModel").get_selected(), 1u);
    answerWith("x", "y");
    typeAndWaitFor("scrolledwindowUserText", "Hi");
    submitAndWait();
    const std::string body = server.requests().back().body;
    // Checks that the restored choices are used in the request and not merely displayed.
    EXPECT_NE(body.find(R"("model":"gpt-4.1-mini")"), std::string::npos);
    EXPECT_NE(body.find(AppCatalog().translationLanguages.at(2)), std::string::npos);
}

TEST_F(TextWorkflowTest, TheWindowsTextViewsAndEntriesOpenTheProgramsMenu) {
    openWindow();
    for (Gtk::Widget* target : std::initializer_list<Gtk::Widget*>{
             &textView("scrolledwindowUserText"), &textView("scrolledwindowChatHistory"),
             &widget<Gtk::Entry>("entryImagenCompressionQuality")}) {
        // The secondary-click gesture the menu put on the widget, pressed as a real click would.
        GtkGesture* gesture = nullptr;
        auto controllers = target->observe_controllers();
        for (guint i = 0; i < controllers->get_n_items(); ++i) {
            // The list returns a new reference, released at the end of the pass; the gesture stays
            // valid because the widget holds its own.
            auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers->gobj(), i));
            // A widget may have other click gestures, so the mouse button tells them apart.
            if (GTK_IS_GESTURE_CLICK(controller) &&
                gtk_gesture_single_get_button(GTK_GESTURE_SINGLE(controller)) == GDK_BUTTON_SECONDARY) {
                gesture = GTK_GESTURE(controller);
            }
            g_object_unref(controller);
        }
        ASSERT_NE(gesture, nullptr);
        // The arguments are one press at the point 4, 4 inside the widget.
        g_signal_emit_by_name(gesture, "pressed", 1, 4.0, 4.0);
        settle();

        Gtk::Popover* menu = nullptr;
        // Only direct children of the window are searched, so the menu has to be attached to the
        // window itself and not to the clicked widget.
        for (Gtk::Widget* child = window->get_first_child(); child; child = child->get_next_sibling()) {
            if (auto* popover = dynamic_cast<Gtk::Popover*>(child); popover && popover->get_visible()) {
                menu = popover;
            }
        }
        ASSERT_NE(menu, nullptr);
        std::vector<std::string> labels;
        ASSERT_NE(menu->get_child(), nullptr);
        // Takes the visible buttons in display order; hidden ones and other widgets, such as
        // separators, are passed over.
        for (Gtk::Widget* item = menu->get_child()->get_first_child(); item; item = item->get_next_sibling()) {
            if (auto* button = dynamic_cast<Gtk::Button*>(item); button && button->get_visible()) {
                labels.push_back(button->get_label());
            }
        }
        // The chat history's menu also saves the conversation.
        std::vector<std::string> expected{"Cut", "Copy", "Paste", "Select All"};
        if (target == &textView("scrolledwindowChatHistory")) {
            expected.push_back("Save Conversation…");
        }
        EXPECT_EQ(labels, expected);
        // Closed before the next target, so that the search for a visible popover cannot find this
        // one again.
        menu->popdown();
        settle();
    }
}

TEST_F(TextWorkflowTest, ClearingTheLogWhileARequestRunsLetsTheAnswerStartTheNewLog) {
    openWindow();
    selectRole("custom_role");
    // A log of nothing but white space counts as empty, so there is nothing to clear.
    type("scrolledwindowChatHistory", " \n\t\n ");
    EXPECT_FALSE(sensitive("buttonClearChatHistory"));

    server.setHandler(chatPath, [](const RecordedRequest& request) {
        ScriptedReply reply = jsonReply(openAIReply(taggedReply(tagIdIn(request.body), "Done.", "")));
        reply.mode = ScriptedReply::Mode::Delayed;
        reply.delay = std::chrono::milliseconds(500);
        return reply;
    });
    typeAndWaitFor("scrolledwindowUserMessage", "Go");
    click("buttonSubmit");
    // The click has just written the user's entry, which makes the log clearable while the request
    // still runs.
    EXPECT_TRUE(sensitive("buttonClearChatHistory"));
    click("buttonClearChatHistory");
    EXPECT_EQ(history(), "");
    EXPECT_FALSE(sensitive("buttonClearChatHistory"));
    ASSERT_TRUE(iterateUntil([&]() { return sensitive("buttonSubmit"); }, std::chrono::seconds(20)));
    // The answer opens the emptied log without blank lines before it, and the cleared user entry
    // does not return.
    EXPECT_EQ(historyWithoutTimes(), "AI (TS):\n\nDone.");
    EXPECT_TRUE(sensitive("buttonClearChatHistory"));
}

TEST_F(TextWorkflowTest, ProcessCountsCharactersAndAppendsAtTheEndOfTheLog) {
    config.addModel("Voice", "gpt-4o-mini-tts", "openai", "tts");
    openWindow();
    selectRole("speaker");
    type("scrolledwindowSpeakerInstruction", "Calm voice");
    // The word has 6 characters but takes 10 bytes in UTF-8, so the count in the log below tells
    // the two apart.
    typeAndWaitFor("scrolledwindowUserText", "Zażółć", "buttonProcessTTS");
    ASSERT_TRUE(widget<Gtk::Button>("buttonProcessTTS").get_parent()->get_parent()->get_visible());
    // No speech service answers here: the failure is shown like any other.
    submitAndWait("buttonProcessTTS");
    const RecordedRequest sent = server.requests().back();
    EXPECT_EQ(sent.path, "/v1/audio/speech");
    EXPECT_NE(sent.body.find("Calm voice"), std::string::npos);
    const std::string first = "User (TS):\n\nThis text has 6 characters.\n\nCalm voice\n\nAI (TS):\n\n";
    // Only the start is compared, as the wording of the failure after "AI" does not matter here.
    EXPECT_EQ(historyWithoutTimes().substr(0, first.size()), first);

    // Wherever the user left the cursor in the log, the next entry goes to its end.
    auto log = textView("scrolledwindowChatHistory").get_buffer();
    log->place_cursor(log->begin());
    // Without an instruction the entry goes straight from the character count to the AI heading,
    // with no empty paragraph between them.
    type("scrolledwindowSpeakerInstruction", "");
    submitAndWait("buttonProcessTTS");
    const std::string all = historyWithoutTimes();
    // The first entry must still open the log, which would fail if the new one had gone in at the
    // cursor.
    EXPECT_EQ(all.substr(0, first.size()), first);
    EXPECT_NE(all.find("\n\nUser (TS):\n\nThis text has 6 characters.\n\nAI (TS):\n\n"), std::string::npos) << all;
}

TEST_F(TextWorkflowTest, AReplyThatIsNotValidUtf8IsShownWithReplacementCharacters) {
    openWindow();
    // A lone surrogate escape comes out of the JSON parser as bytes that are not UTF-8.
    server.setHandler(chatPath, [](const RecordedRequest& request) {
        const std::string id = tagIdIn(request.body);
        return jsonReply(R"({"choices":[{"message":{"content":"<output_)" + id + R"(>Zo\ud800 end</output_)" + id +
                         R"(><addition_)" + id + R"(>ok</addition_)" + id + R"(>"}}]})");
    });
    typeAndWaitFor("scrolledwindowUserText", "Zoe");
    submitAndWait();
    const std::string output = textOf("scrolledwindowAIText");
    // These three bytes are U+FFFD in UTF-8. Only the first one is checked, because a broken
    // sequence may turn into several of them.
    EXPECT_TRUE(output.starts_with("Zo\xef\xbf\xbd")) << output;
    EXPECT_EQ(textOf("scrolledwindowAIExplanation"), "ok");
    // The log must hold the same repaired text as the pane.
    EXPECT_NE(history().find("Here is my translation:\n\n" + output + "\n\n"), std::string::npos);
}
