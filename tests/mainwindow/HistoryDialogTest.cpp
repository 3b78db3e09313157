// The window of a role's past conversations over a real store: it lists only that role's past conversations,
// finds them by a word, shows the chosen one, hands it back to continue, and deletes one only after asking.
// Escape closes it and Enter on a row moves to the text, as real key presses.
#include "mainwindow/HistoryDialog.h"
#include "support/TempFolderTest.h"
#include "support/XTestInput.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <chrono>

using namespace parlavox_test;

namespace {

// A click as the button's own signal, at once (activate() clicks only after its pressed look has shown).
void click(Gtk::Button& button) {
    g_signal_emit_by_name(button.gobj(), "clicked");
}

} // namespace

namespace {

ConversationExchange exchange(const std::string& time, const std::string& userText, const std::string& answer) {
    ConversationExchange made;
    made.time = time;
    made.model = "GPT-4o";
    made.userText = userText;
    made.answer = answer;
    return made;
}

} // namespace

class HistoryDialogTest : public TempFolderTest {
protected:
    AppTexts texts;
    std::unique_ptr<ConversationStore> store;
    // Made in SetUp: the first widget of the process picks its accessibility backend.
    std::unique_ptr<Gtk::Window> parent;
    std::int64_t fox = 0;
    std::int64_t greeting = 0;

    void SetUp() override {
        parent = std::make_unique<Gtk::Window>();
        store = std::make_unique<ConversationStore>(folder);
        ASSERT_TRUE(store->opening().available) << store->opening().reason;
        fox = pastConversation(AiRole::Translator,
                               {exchange("2026-03-01T10:00:00+01:00", "Le renard brun", "The brown fox")});
        greeting = pastConversation(AiRole::Translator, {exchange("2026-03-02T09:00:00+01:00", "Bonjour", "Hello"),
                                                         exchange("2026-03-02T09:01:00+01:00", "Merci", "Thanks")});
        // Neither another role's past conversation nor the role's current one belongs in the list.
        pastConversation(AiRole::Programmer, {exchange("2026-03-03T08:00:00Z", "fox()", "A function")});
        store->addExchange(AiRole::Translator, exchange("2026-03-04T08:00:00Z", "Un renard", "A fox"));
        store->waitForWrites();
    }

    std::int64_t pastConversation(AiRole role, const std::vector<ConversationExchange>& exchanges) {
        for (const ConversationExchange& made : exchanges) {
            store->addExchange(role, made);
        }
        const std::int64_t id = store->currentConversationId(role);
        store->archiveCurrent(role);
        return id;
    }

    static std::string shownText(Gtk::TextView& view) { return view.get_buffer()->get_text(); }

    // Without a window manager a window gets the X keyboard focus only when it asks again once mapped.
    static void takeKeyboard(HistoryDialog& dialog) {
        ASSERT_TRUE(iterateUntil([&]() { return dialog.get_mapped(); }));
        dialog.present();
        ASSERT_TRUE(iterateUntil([&]() { return dialog.is_active() && focusIn(dialog, dialog.entrySearch); }));
    }

    // Whether the keyboard focus is in the widget (a search field's focus is in its text inside).
    static bool focusIn(Gtk::Window& window, Gtk::Widget& widget) {
        Gtk::Widget* focus = window.get_focus();
        return focus != nullptr && (focus == &widget || focus->is_ancestor(widget));
    }
};

TEST_F(HistoryDialogTest, ListsTheRolesPastConversationsAndFindsThemByAWord) {
    HistoryDialog dialog(*store, texts, 0);
    dialog.showRole(*parent, AiRole::Translator);
    EXPECT_TRUE(dialog.get_visible());
    EXPECT_EQ(dialog.get_transient_for(), parent.get());
    EXPECT_EQ(dialog.get_title(), "History: Translator");
    // The most recently used first.
    EXPECT_EQ(dialog.listedConversations(), (std::vector<std::int64_t>{greeting, fox}));
    EXPECT_FALSE(dialog.buttonContinue.get_sensitive());

    ASSERT_TRUE(dialog.choose(greeting));
    const std::string shown = shownText(dialog.textviewConversation);
    EXPECT_NE(shown.find("Merci"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Thanks"), std::string::npos) << shown;
    EXPECT_TRUE(dialog.buttonContinue.get_sensitive());

    struct Case {
        const char* words;
        std::vector<std::int64_t> listed;
        const char* placeholder;
    };
    const Case cases[] = {
        {"fox", {fox}, ""},        {"RENARD brun", {fox}, ""},
        {"thank", {greeting}, ""}, {"giraffe", {}, "No past conversation holds these words."},
        {"", {greeting, fox}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        dialog.entrySearch.set_text(c.words);
        EXPECT_TRUE(iterateUntil([&]() { return dialog.listedConversations() == c.listed; }));
        if (c.listed.empty()) {
            EXPECT_EQ(dialog.chosenConversation(), 0);
            EXPECT_EQ(shownText(dialog.textviewConversation), "");
            EXPECT_FALSE(dialog.buttonDelete.get_sensitive());
            EXPECT_TRUE(iterateUntil([&]() { return dialog.listConversations.get_row_at_index(0) == nullptr; }));
        }
    }

    // Another role shows its own, with the search emptied; in Polish the window speaks Polish.
    dialog.entrySearch.set_text("fox");
    dialog.applyInterfaceTexts(1);
    dialog.showRole(*parent, AiRole::Programmer);
    EXPECT_EQ(dialog.entrySearch.get_text(), "");
    EXPECT_EQ(dialog.listedConversations().size(), 1u);
    EXPECT_EQ(dialog.get_title(), "Historia: Programista");
    EXPECT_EQ(dialog.buttonContinue.get_label(), "Kontynuuj");
}

TEST_F(HistoryDialogTest, ContinueHandsTheConversationBackAndCloses) {
    HistoryDialog dialog(*store, texts, 0);
    std::vector<std::int64_t> continued;
    dialog.signalContinue.connect([&](std::int64_t id) { continued.push_back(id); });
    dialog.showRole(*parent, AiRole::Translator);
    ASSERT_TRUE(dialog.choose(fox));
    click(dialog.buttonContinue);
    EXPECT_EQ(continued, (std::vector<std::int64_t>{fox}));
    EXPECT_FALSE(dialog.get_visible());
}

TEST_F(HistoryDialogTest, DeleteAsksFirstAndRemovesTheConversationForGood) {
    HistoryDialog dialog(*store, texts, 0);
    dialog.showRole(*parent, AiRole::Translator);
    ASSERT_TRUE(dialog.choose(fox));

    // Cancelled: nothing changes.
    click(dialog.buttonDelete);
    ASSERT_NE(dialog.getQuestion(), nullptr);
    EXPECT_TRUE(dialog.getQuestion()->get_visible());
    EXPECT_TRUE(dialog.getQuestion()->get_modal());
    EXPECT_EQ(dialog.getQuestion()->get_transient_for(), &dialog);
    EXPECT_EQ(dialog.getQuestion()->labelDetail.get_text(), "“Le renard brun” cannot be brought back afterwards.");
    EXPECT_EQ(dialog.getQuestion()->get_focus(), &dialog.getQuestion()->buttonCancel);
    click(dialog.getQuestion()->buttonCancel);
    EXPECT_FALSE(dialog.getQuestion()->get_visible());
    EXPECT_EQ(dialog.listedConversations(), (std::vector<std::int64_t>{greeting, fox}));
    EXPECT_TRUE(store->conversation(fox).has_value());

    click(dialog.buttonDelete);
    click(dialog.getQuestion()->buttonAccept);
    EXPECT_EQ(dialog.listedConversations(), (std::vector<std::int64_t>{greeting}));
    EXPECT_EQ(dialog.chosenConversation(), 0);
    EXPECT_EQ(shownText(dialog.textviewConversation), "");
    EXPECT_FALSE(store->conversation(fox).has_value());
    EXPECT_TRUE(store->search(AiRole::Translator, "renard brun").empty());
}

TEST_F(HistoryDialogTest, EnterOnARowMovesToItsTextAndEscapeCloses) {
    XTestInput input;
    if (!input.available()) {
        GTEST_SKIP() << "needs an X display with the XTEST extension (libXtst.so.6)";
    }
    HistoryDialog dialog(*store, texts, 0);
    dialog.showRole(*parent, AiRole::Translator);
    takeKeyboard(dialog);

    dialog.listConversations.get_row_at_index(1)->grab_focus();
    input.pressKeys({GDK_KEY_Return});
    EXPECT_TRUE(iterateUntil([&]() { return focusIn(dialog, dialog.textviewConversation); }));
    EXPECT_EQ(dialog.chosenConversation(), fox);

    input.pressKeys({GDK_KEY_Escape});
    EXPECT_TRUE(iterateUntil([&]() { return !dialog.get_visible(); }));

    // In the search field, Escape first empties a search.
    dialog.showRole(*parent, AiRole::Translator);
    takeKeyboard(dialog);
    dialog.entrySearch.set_text("fox");
    ASSERT_TRUE(iterateUntil([&]() { return dialog.listedConversations().size() == 1; }));
    input.pressKeys({GDK_KEY_Escape});
    EXPECT_TRUE(iterateUntil([&]() { return dialog.listedConversations().size() == 2; }));
    EXPECT_TRUE(dialog.get_visible());
    input.pressKeys({GDK_KEY_Escape});
    EXPECT_TRUE(iterateUntil([&]() { return !dialog.get_visible(); }));
}

// Screen readers get a name for every control, in the interface language. GTK keeps the names where a test can
// read them only with its test backend, picked once per process: run on its own (as CTest does), or skipped.
class HistoryDialogAccessibilityTest : public HistoryDialogTest {
protected:
    std::string previousBackend;
    GPrintFunc previousPrint = nullptr;

    void SetUp() override {
        if (const char* backend = g_getenv("GTK_A11Y")) {
            previousBackend = backend;
        }
        g_setenv("GTK_A11Y", "test", TRUE);
        Gtk::Label probe;
        GtkATContext* context =
            gtk_at_context_create(GTK_ACCESSIBLE_ROLE_LABEL, GTK_ACCESSIBLE(probe.gobj()), gdk_display_get_default());
        if (context == nullptr) {
            GTEST_SKIP() << "accessibility is off in this process; run this test on its own";
        }
        g_object_unref(context);
        // The test backend prints every change.
        previousPrint = g_set_print_handler([](const char*) {});
        HistoryDialogTest::SetUp();
    }

    void TearDown() override {
        if (previousPrint != nullptr) {
            g_set_print_handler(previousPrint);
        }
        if (previousBackend.empty()) {
            g_unsetenv("GTK_A11Y");
        } else {
            g_setenv("GTK_A11Y", previousBackend.c_str(), TRUE);
        }
        HistoryDialogTest::TearDown();
    }

    static std::string wrongLabel(Gtk::Widget& widget, const std::string& expected) {
        g_autofree char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()),
                                                                    GTK_ACCESSIBLE_PROPERTY_LABEL, expected.c_str());
        return wrong != nullptr ? wrong : "";
    }
};

TEST_F(HistoryDialogAccessibilityTest, EveryControlIsNamedInTheInterfaceLanguage) {
    HistoryDialog dialog(*store, texts, 0);
    dialog.showRole(*parent, AiRole::Translator);
    struct Case {
        int language;
        std::vector<std::pair<Gtk::Widget*, std::string>> names;
    };
    const Case cases[] = {
        {0,
         {{&dialog.entrySearch, "Search past conversations"},
          {&dialog.listConversations, "Past conversations"},
          {&dialog.textviewConversation, "Chosen conversation"},
          {&dialog.buttonContinue, "Continue"},
          {&dialog.buttonExport, "Export…"},
          {&dialog.buttonDelete, "Delete"},
          {&dialog.buttonClose, "Close"}}},
        {1,
         {{&dialog.entrySearch, "Szukaj we wcześniejszych rozmowach"},
          {&dialog.listConversations, "Wcześniejsze rozmowy"},
          {&dialog.textviewConversation, "Wybrana rozmowa"},
          {&dialog.buttonContinue, "Kontynuuj"},
          {&dialog.buttonExport, "Eksportuj…"},
          {&dialog.buttonDelete, "Usuń"},
          {&dialog.buttonClose, "Zamknij"}}},
    };
    for (const Case& c : cases) {
        dialog.applyInterfaceTexts(c.language);
        for (const auto& [widget, name] : c.names) {
            SCOPED_TRACE(name);
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(wrongLabel(*widget, name), "");
        }
        // A row is named by what it shows (the rows are made anew with the texts).
        Gtk::ListBoxRow* row = dialog.listConversations.get_row_at_index(1);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(wrongLabel(*row, "2026-03-01 10:00:00 +01:00 · GPT-4o: Le renard brun"), "");
    }
}
