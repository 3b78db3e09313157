// Real key presses through the X server: Ctrl+Enter sends from the inputs, Ctrl+comma opens the settings, Ctrl+Q
// closes the window, and Tab reaches every control of each role.
#include "TextWorkflowSupport.h"

#include "support/XTestInput.h"

#include <gdk/gdkkeysyms.h>

using namespace parlavox_test;

class KeyboardTest : public TextWorkflowFixture {
protected:
    XTestInput input;

    void SetUp() override {
        if (!input.available()) {
            GTEST_SKIP() << "needs an X display with the XTEST extension (libXtst.so.6)";
        }
        TextWorkflowFixture::SetUp();
        config.addModel("Voice", "gpt-4o-mini-tts", "openai", "tts");
        config.addModel("Painter", "dall-e-3", "openai", "image_generation");
    }

    void TearDown() override {
        TextWorkflowFixture::TearDown();
        // The keyring outlives the test.
        config.setValue("openai_api_key", "");
    }

    void press(std::initializer_list<unsigned long> keys) {
        input.pressKeys(keys);
        // The events come back from the X server.
        iterateFor(std::chrono::milliseconds(60));
    }

    // Puts the keyboard focus where a click would: into the text view of a scrolled window.
    void focus(std::string_view name) {
        Gtk::Widget* target = &widget<Gtk::Widget>(name);
        if (auto* scrolled = dynamic_cast<Gtk::ScrolledWindow*>(target)) {
            target = scrolled->get_child();
        }
        target->grab_focus();
        ASSERT_TRUE(iterateUntil([&]() { return focusedName() == name; })) << focusedName();
    }

    // The named widget the focus is in (a text view counts as its scrolled window); "" for none.
    std::string focusedName() {
        for (Gtk::Widget* at = window->get_focus(); at != nullptr; at = at->get_parent()) {
            for (const auto& [name, named] : window->getNamedWidgets()) {
                if (named == at) {
                    return std::string(name);
                }
            }
        }
        return "";
    }
};

TEST_F(KeyboardTest, CtrlEnterInAnInputDoesWhatTheShownStartButtonDoes) {
    struct Case {
        const char* role;
        const char* input;
        unsigned long enter;
        const char* button;
        const char* entry; // the user's entry in the chat history
    };
    const Case cases[] = {
        {"translator", "scrolledwindowUserText", GDK_KEY_Return, "buttonSubmit", "User (TS):\n\n\n\nAI (TS):"},
        {"teacher", "scrolledwindowUserMessage", GDK_KEY_KP_Enter, "buttonSubmit", "User (TS):\n\nHello\n\nAI (TS):"},
        {"speaker", "scrolledwindowUserText", GDK_KEY_Return, "buttonProcessTTS",
         "User (TS):\n\nThis text has 5 characters.\n\nAI (TS):"},
    };
    openWindow();
    answerWith("out", "why");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        selectRole(c.role);
        focus(c.input);

        // Nothing to send: the button is insensitive and the keys do nothing at all, not even a line break.
        const std::size_t before = server.requestCount();
        ASSERT_FALSE(sensitive(c.button));
        press({GDK_KEY_Control_L, c.enter});
        iterateFor(std::chrono::milliseconds(400));
        EXPECT_EQ(server.requestCount(), before);
        EXPECT_EQ(textOf(c.input), "");
        EXPECT_EQ(history(), "");

        typeAndWaitFor(c.input, "Hello", c.button);
        press({GDK_KEY_Control_L, c.enter});
        ASSERT_TRUE(iterateUntil([&]() { return server.requestCount() == before + 1 && sensitive(c.button); },
                                 std::chrono::seconds(20)));
        EXPECT_EQ(textOf(c.input), "Hello");
        EXPECT_EQ(historyWithoutTimes().rfind(c.entry, 0), 0u) << historyWithoutTimes();

        // Right after typing, well within the half second after which the button follows the text by itself.
        type(c.input, "");
        ASSERT_TRUE(iterateUntil([&]() { return !sensitive(c.button); }));
        press({GDK_KEY_h});
        press({GDK_KEY_i});
        press({GDK_KEY_Control_L, c.enter});
        EXPECT_EQ(textOf(c.input), "hi");
        EXPECT_TRUE(iterateUntil([&]() { return server.requestCount() == before + 2 && sensitive(c.button); },
                                 std::chrono::seconds(20)));
    }
}

TEST_F(KeyboardTest, CtrlCommaOpensTheSettingsAndCtrlQClosesTheWindowLikeItsCloseButton) {
    openWindow();
    focus("scrolledwindowUserText");
    press({GDK_KEY_Control_L, GDK_KEY_comma});
    AppSettings& settings = window->getSettingsDialog();
    ASSERT_TRUE(iterateUntil([&]() { return settings.get_visible(); }));
    EXPECT_EQ(settings.get_transient_for(), window.get());
    EXPECT_EQ(textOf("scrolledwindowUserText"), "");
    settings.close();
    ASSERT_TRUE(iterateUntil([&]() { return !settings.get_visible(); }));

    const std::string scratch = config.getTempFolder();
    writeFile(scratch + "/left-over.wav", "RIFF");
    focus("dropdownAIModel");
    press({GDK_KEY_Control_L, GDK_KEY_q});
    ASSERT_TRUE(iterateUntil([&]() { return window->gobj() == nullptr; }));
    EXPECT_TRUE(folderEntries(scratch).empty());
}

TEST_F(KeyboardTest, TabVisitsTheTopBarFirstAndThenEveryControlOfTheRole) {
    openWindow();
    for (const std::string& role : AppCatalog().roleIds) {
        SCOPED_TRACE(role);
        selectRole(role);
        // Input for every start button, so each can take the focus.
        type("scrolledwindowUserText", "text");
        type("scrolledwindowUserMessage", "message");
        iterateFor(std::chrono::milliseconds(600));

        std::set<std::string> expected;
        for (const auto& [name, named] : window->getNamedWidgets()) {
            const bool control = dynamic_cast<Gtk::DropDown*>(named) || dynamic_cast<Gtk::Button*>(named) ||
                                 dynamic_cast<Gtk::Entry*>(named) || dynamic_cast<Gtk::CheckButton*>(named) ||
                                 (dynamic_cast<Gtk::ScrolledWindow*>(named) &&
                                  dynamic_cast<Gtk::TextView*>(dynamic_cast<Gtk::ScrolledWindow*>(named)->get_child()));
            if (control && named->is_visible() && named->is_sensitive()) {
                expected.emplace(name);
            }
        }

        focus("dropdownAIRole");
        std::vector<std::string> visited{focusedName()};
        for (std::size_t step = 0; step <= expected.size(); ++step) {
            // Tab is text in the speaker instruction; Ctrl+Tab leaves it, as in any GTK text view.
            if (focusedName() == "scrolledwindowSpeakerInstruction") {
                press({GDK_KEY_Control_L, GDK_KEY_Tab});
            } else {
                press({GDK_KEY_Tab});
            }
            if (focusedName() == "dropdownAIRole") {
                break;
            }
            visited.push_back(focusedName());
        }
        EXPECT_EQ(std::vector<std::string>(visited.begin(), visited.begin() + std::min<std::size_t>(4, visited.size())),
                  (std::vector<std::string>{"dropdownAIRole", "dropdownInterfaceLanguage", "dropdownAIModel",
                                            "buttonSettings"}));
        EXPECT_EQ(std::set<std::string>(visited.begin(), visited.end()), expected);
        EXPECT_EQ(visited.size(), expected.size());
    }
}
