// Each role's work outlives the window: what was typed and answered is there again after the window is closed and
// the program started anew, down to the byte of the log that goes back to the model as context.
#include "TextWorkflowSupport.h"

#include "config/ConversationStore.h"
#include "mainwindow/HistoryDialog.h"
#include "mainwindow/QuestionDialog.h"

#include <map>

using namespace parlavox_test;

class KeptWorkTest : public TextWorkflowFixture {
protected:
    // A snapshot of what the selected role shows. The defaulted comparison covers all six texts,
    // so a difference in any one of them fails the test.
    struct Shown {
        std::string userText;
        std::string message;
        std::string output;
        std::string explanation;
        std::string blackboard;
        std::string log;
        bool operator==(const Shown&) const = default;
    };

    Shown shown() {
        return {textOf("scrolledwindowUserText"),   textOf("scrolledwindowUserMessage"),
                textOf("scrolledwindowAIText"),     textOf("scrolledwindowAIExplanation"),
                textOf("scrolledwindowBlackboard"), history()};
    }

    // Closes the window, gives the main loop 20 ms to finish the closing work, and destroys the
    // object before a new one is opened. What the new window shows therefore can't come from the
    // old one's widgets. Settings changed beforehand, such as keep_conversations, apply to the new
    // window.
    void restart() {
        window->close();
        iterateFor(std::chrono::milliseconds(20));
        window.reset();
        openWindow();
    }
};

TEST_F(KeptWorkTest, EveryRoleIsBackAsItWasLeftAfterARestart) {
    answerWith("Dzień dobry", "A greeting.");
    openWindow();
    // The writer has to stay last: the text typed after the loop goes into whichever role is
    // selected then, and is recorded under "writer".
    const struct {
        const char* role;
        const char* input;
        const char* text;
        bool send;
    } work[] = {
        {"translator", "scrolledwindowUserText", "Good morning", true},
        {"teacher", "scrolledwindowUserMessage", "Explain greetings", true},
        {"programmer", "scrolledwindowUserMessage", "Review this", true},
        // Typed, never sent.
        {"writer", "scrolledwindowUserText", "A draft the user left", false},
    };
    // Keyed by role, so each snapshot can be matched with the same role after the restart.
    std::map<std::string, Shown> before;
    for (const auto& step : work) {
        SCOPED_TRACE(step.role);
        selectRole(step.role);
        typeAndWaitFor(step.input, step.text);
        if (step.send) {
            submitAndWait();
            // Twice, so the log holds more than one exchange.
            submitAndWait();
        }
        settle();
        before[step.role] = shown();
    }
    // The last role's typing is kept too, though the window closes within the second it waits.
    type("scrolledwindowUserMessage", "Typed just before closing");
    // Replaces the writer's snapshot from the loop, which was taken before this message was typed.
    before["writer"] = shown();

    restart();
    for (const auto& step : work) {
        SCOPED_TRACE(step.role);
        selectRole(step.role);
        settle();
        EXPECT_EQ(shown(), before[step.role]);
    }
}

TEST_F(KeptWorkTest, ClearKeepsTheConversationAsAPastOneAndNothingIsKeptWhenKeepingIsOff) {
    answerWith("Dzień dobry", "A greeting.");
    openWindow();
    selectRole("programmer");
    typeAndWaitFor("scrolledwindowUserMessage", "Review this carefully");
    submitAndWait();
    settle();
    click("buttonClearChatHistory");
    settle();
    EXPECT_EQ(history(), "");
    // Shows that the cleared log stays empty in a new window and isn't brought back as the current
    // conversation.
    restart();
    selectRole("programmer");
    EXPECT_EQ(history(), "");
    {
        // The test opens its own store on the default folder to look at what was kept. The block
        // ends its life before the next restart.
        ConversationStore store(ConversationStore::defaultFolder());
        const auto past = store.search(AiRole::Programmer, "carefully");
        ASSERT_EQ(past.size(), 1u);
        EXPECT_EQ(past[0].firstLine, "Review this carefully");
    }

    config.setValue("keep_conversations", "false");
    // Two restarts are needed: this one opens a window with keeping off, and the one after the
    // request shows whether that window left anything behind.
    restart();
    selectRole("programmer");
    typeAndWaitFor("scrolledwindowUserMessage", "Not to be kept");
    submitAndWait();
    settle();
    restart();
    selectRole("programmer");
    EXPECT_EQ(history(), "");
    EXPECT_EQ(textOf("scrolledwindowUserMessage"), "");
}

TEST_F(KeptWorkTest, AClearedConversationIsFoundInHistoryAndContinuedWithTheSameContext) {
    answerWith("Dzień dobry", "A greeting.");
    openWindow();
    selectRole("programmer");
    widget<Gtk::CheckButton>("checkbuttonChatContext").set_active(true);
    typeAndWaitFor("scrolledwindowUserMessage", "Review the parser");
    submitAndWait();
    settle();
    // Used twice below: as the log expected after continuing, and as the context expected in the
    // next request.
    const std::string before = history();
    click("buttonClearChatHistory");
    settle();
    restart();
    selectRole("programmer");
    EXPECT_EQ(history(), "");

    ASSERT_TRUE(window->activate_action("win.history"));
    // Through GTK's own list, taking only windows the program made (gtkmm's list would wrap GTK's own).
    HistoryDialog* dialog = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* at = windows; at != nullptr; at = at->next) {
        // The wrapper lookup gives null for a window that has no C++ object, and dynamic_cast
        // passes that null on, so such windows are skipped.
        if (auto* found = dynamic_cast<HistoryDialog*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(at->data)))) {
            dialog = found;
        }
    }
    // Frees only the list; the windows in it aren't owned here.
    g_list_free(windows);
    ASSERT_NE(dialog, nullptr);
    dialog->entrySearch.set_text("parser");
    // Waits for the list to narrow to the one match, since the search result need not be there as
    // soon as the text is set.
    ASSERT_TRUE(iterateUntil([&]() { return dialog->listedConversations().size() == 1; }));
    ASSERT_TRUE(dialog->choose(dialog->listedConversations().front()));
    // Emits the button's own signal, so the handlers run as they would for a click. The
    // conversation has to be chosen first.
    g_signal_emit_by_name(dialog->buttonContinue.gobj(), "clicked");
    settle();
    EXPECT_EQ(history(), before);

    // The next request carries the old conversation as its context, byte for byte.
    widget<Gtk::CheckButton>("checkbuttonChatContext").set_active(true);
    typeAndWaitFor("scrolledwindowUserMessage", "And the lexer?");
    submitAndWait();
    const std::string body = server.requests().back().body;
    JsonParser* parser = json_parser_new();
    ASSERT_TRUE(json_parser_load_from_data(parser, body.data(), static_cast<gssize>(body.size()), nullptr));
    JsonArray* messages = json_object_get_array_member(json_node_get_object(json_parser_get_root(parser)), "messages");
    // Copied into a std::string because the text belongs to the parser's tree, which is released
    // below.
    const std::string instruction =
        json_object_get_string_member(json_array_get_object_element(messages, 0), "content");
    g_object_unref(parser);
    // The ">" in front and the new user entry behind pin both ends of the old log. Searching for
    // the log alone would also pass with extra text around it.
    EXPECT_NE(instruction.find(">" + before + "\n\nUser ("), std::string::npos) << instruction;
}

TEST_F(KeptWorkTest, TurningKeepingOffInSettingsEmptiesTheStoreAndKeepsNothingMore) {
    answerWith("Dzień dobry", "A greeting.");
    openWindow();
    selectRole("programmer");
    typeAndWaitFor("scrolledwindowUserMessage", "Something private");
    submitAndWait();
    settle();

    ASSERT_TRUE(window->activate_action("win.settings"));
    settle();
    AppSettings& settings = window->getSettingsDialog();
    auto& page = settings.getAdvancedPage();
    // Unchecking the box raises a question, which has to be accepted before the store is expected
    // to be empty.
    page.checkbuttonKeepConversations.set_active(false);
    QuestionDialog* question = page.getQuestion();
    ASSERT_NE(question, nullptr);
    g_signal_emit_by_name(question->buttonAccept.gobj(), "clicked");
    settle();
    // The log shown in the open window has to go as well, not just the stored copy.
    EXPECT_EQ(history(), "");
    {
        ConversationStore store(ConversationStore::defaultFolder());
        EXPECT_TRUE(store.search(AiRole::Programmer, "private").empty());
        // Goes through every stored role, since the setting is not limited to the programmer used
        // here.
        for (const StoredRole& role : store.loadAll()) {
            EXPECT_TRUE(role.current.exchanges.empty()) << roleTraits(role.role).id;
        }
    }
    settings.hide();

    typeAndWaitFor("scrolledwindowUserMessage", "Not kept either");
    submitAndWait();
    // Restarts without settling first, so anything written while the window closes is covered too.
    restart();
    selectRole("programmer");
    EXPECT_EQ(history(), "");
    EXPECT_EQ(textOf("scrolledwindowUserMessage"), "");
}
