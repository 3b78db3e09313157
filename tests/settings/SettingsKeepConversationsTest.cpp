// The privacy controls of the advanced page: keeping conversations after closing, and deleting every kept one.
// Both ask before anything goes; the main window acts on the dialog's signals.
#include "SettingsDialogFixture.h"

#include "config/SettingsKeys.h"

using parlavox_test::configFolder;
using parlavox_test::writeFile;

namespace {

class KeepConversationsTest : public SettingsDialogTest {
protected:
    KeepConversationsTest() {
        // A settings file that has never said anything about keeping.
        writeFile(configFolder() + "/Parlavox.ini", "ai_model_names = gpt-4.1\n");
        settings.signalKeepConversationsChanged.connect(
            [this](bool keep) { heard.push_back(keep ? "keep on" : "keep off"); });
        settings.signalDeleteAllConversations.connect([this] { heard.push_back("delete all"); });
    }

    std::string stored() const { return config.getValue(settings_keys::keepConversations.name); }

    // The question now shown, or null when none is.
    QuestionDialog* shownQuestion() {
        QuestionDialog* question = settings.getAdvancedPage().getQuestion();
        return question && question->get_visible() && !question->answered() ? question : nullptr;
    }

    std::vector<std::string> heard;
};

} // namespace

TEST_F(KeepConversationsTest, TurningKeepingOffAsksAndOnlyYesWritesItAndEmptiesTheStore) {
    open();
    auto& page = settings.getAdvancedPage();
    EXPECT_TRUE(page.checkbuttonKeepConversations.get_active()) << "on while the setting was never written";

    page.checkbuttonKeepConversations.set_active(false);
    QuestionDialog* question = shownQuestion();
    ASSERT_NE(question, nullptr) << "turning keeping off asks first";
    EXPECT_EQ(std::string(question->labelMessage.get_text()), text(0, "keep_conversations_off_question"));
    EXPECT_TRUE(heard.empty()) << "nothing happens before the answer";
    EXPECT_EQ(stored(), "");
    ASSERT_TRUE(click(question->buttonCancel));
    EXPECT_TRUE(page.checkbuttonKeepConversations.get_active()) << "a no puts the switch back";
    EXPECT_EQ(stored(), "") << "a no writes nothing";
    EXPECT_TRUE(heard.empty());

    page.checkbuttonKeepConversations.set_active(false);
    question = shownQuestion();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(click(question->buttonAccept));
    EXPECT_FALSE(page.checkbuttonKeepConversations.get_active());
    EXPECT_EQ(stored(), "false");
    EXPECT_FALSE(config.getKeepConversations());
    EXPECT_EQ(heard, (std::vector<std::string>{"delete all", "keep off"})) << "the store is emptied, then closed";

    // Opened again, the page shows what was written, and loading it is no change.
    settings.close();
    open();
    EXPECT_FALSE(page.checkbuttonKeepConversations.get_active());
    EXPECT_EQ(shownQuestion(), nullptr);
    EXPECT_EQ(heard.size(), 2u);

    // Turning it on again asks nothing.
    page.checkbuttonKeepConversations.set_active(true);
    EXPECT_EQ(shownQuestion(), nullptr);
    EXPECT_EQ(stored(), "true");
    EXPECT_EQ(heard, (std::vector<std::string>{"delete all", "keep off", "keep on"}));
}

TEST_F(KeepConversationsTest, DeleteAllAsksInTheInterfaceLanguageAndGoesOnlyOnYes) {
    open(1);
    auto& page = settings.getAdvancedPage();
    EXPECT_EQ(std::string(page.buttonDeleteConversations.get_label()), text(1, "delete_all_conversations"));

    // Each way of saying no: the cancel button, and closing the question's window.
    for (const bool closeWindow : {false, true}) {
        SCOPED_TRACE(closeWindow);
        ASSERT_TRUE(click(page.buttonDeleteConversations));
        QuestionDialog* question = shownQuestion();
        ASSERT_NE(question, nullptr) << "the button asks first";
        EXPECT_EQ(std::string(question->labelMessage.get_text()), text(1, "delete_all_conversations_question"));
        EXPECT_EQ(std::string(question->buttonCancel.get_label()), text(1, "cancel"));
        if (closeWindow)
            question->close();
        else
            ASSERT_TRUE(click(question->buttonCancel));
        EXPECT_EQ(shownQuestion(), nullptr);
        EXPECT_TRUE(heard.empty());
    }

    ASSERT_TRUE(click(page.buttonDeleteConversations));
    ASSERT_NE(shownQuestion(), nullptr);
    ASSERT_TRUE(click(shownQuestion()->buttonAccept));
    EXPECT_EQ(heard, (std::vector<std::string>{"delete all"}));
    EXPECT_TRUE(page.checkbuttonKeepConversations.get_active()) << "deleting does not stop keeping";
    EXPECT_EQ(stored(), "");
}
