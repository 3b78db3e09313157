// Saving a conversation to a file: the desktop's chooser offers the role and date as the name, its filter decides
// the format and the name's extension follows, the file appears complete or not at all, a taken name is replaced
// only after the user agreed (in GTK's chooser or in our own question), and a failure is said in one line with
// nothing left behind.
#include "mainwindow/ConversationSaver.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace parlavox_test;

namespace {

using Format = ConversationExport::Format;

// A click as the button's own signal, at once (activate() clicks only after its pressed look has shown).
void click(Gtk::Button& button) {
    g_signal_emit_by_name(button.gobj(), "clicked");
}

// The shown toplevel of a GTK type, e.g. the chooser's own dialog; nullptr when there is none.
GtkWindow* shownWindowOfType(GType type) {
    // Through GTK's own list: gtkmm's would wrap GTK's internal dialogs, and those wrappers outlive the test.
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* at = windows; at != nullptr && found == nullptr; at = at->next) {
        auto* window = GTK_WINDOW(at->data);
        if (G_TYPE_CHECK_INSTANCE_TYPE(window, type) && gtk_widget_get_visible(GTK_WIDGET(window))) {
            found = window;
        }
    }
    g_list_free(windows);
    return found;
}

} // namespace

class ConversationSaverTest : public TempFolderTest {
protected:
    AppTexts texts;
    Gtk::Window parent;
    ConversationSaver saver{texts, 0};
    Conversation conversation;
    std::vector<std::string> saved;

    void SetUp() override {
        conversation.id = 7;
        conversation.role = AiRole::Translator;
        conversation.started = "2026-03-07T14:05:09+01:00";
        ConversationExchange answered;
        answered.time = conversation.started;
        answered.model = "GPT-4o";
        answered.userText = "Zażółć gęślą jaźń";
        answered.answer = "**Stir** the `yellow`:\n\n```\nx  = 1\n```\n";
        ConversationExchange failed = answered;
        failed.time = "2026-03-07T14:06:00+01:00";
        failed.answer = "";
        failed.outcome = ExchangeOutcome::Failed;
        conversation.exchanges = {answered, failed};
        saver.signalSaved.connect([this](const std::string& path) { saved.push_back(path); });
    }

    std::string exported(Format format) {
        return ConversationExport::write(conversation, format,
                                         [this](const std::string& key) { return texts.getText(0, key); });
    }
};

TEST_F(ConversationSaverTest, TheChooserOffersRoleAndDateAndReplacesATakenNameOnlyAfterItsOwnQuestion) {
    const std::string kept = folder + "/kept.txt";
    writeFile(kept, "mine");
    // The chooser starts where the last conversation went.
    saver.saveChosen(parent, conversation, folder + "/first.md", false);
    saver.save(parent, conversation);
    const auto chooser = saver.getFileChooser();
    ASSERT_TRUE(chooser);
    // Known once the chooser has loaded it.
    ASSERT_TRUE(iterateUntil([&]() { return chooser->get_current_folder() != nullptr; }));
    EXPECT_EQ(chooser->get_current_folder()->get_path(), folder);
    EXPECT_EQ(chooser->get_action(), Gtk::FileChooser::Action::SAVE);
    EXPECT_EQ(chooser->get_transient_for(), &parent);
    EXPECT_EQ(chooser->get_title(), "Save Conversation");
    EXPECT_EQ(chooser->get_current_name(), "translator-2026-03-07.md");
    const auto filters = chooser->get_filters();
    ASSERT_EQ(filters->get_n_items(), 2u);
    const auto plainText = std::dynamic_pointer_cast<const Gtk::FileFilter>(filters->get_object(1));
    EXPECT_EQ(std::dynamic_pointer_cast<const Gtk::FileFilter>(filters->get_object(0))->get_name(), "Markdown (*.md)");
    EXPECT_EQ(plainText->get_name(), "Plain text (*.txt)");
    EXPECT_EQ(chooser->get_filter()->get_name(), "Markdown (*.md)");

    // Picked in GTK's own dialog, as the user does: its Save on a taken name asks first.
    GtkWindow* dialog = nullptr;
    ASSERT_TRUE(iterateUntil([&]() { return (dialog = shownWindowOfType(GTK_TYPE_FILE_CHOOSER_DIALOG)) != nullptr; }));
    chooser->set_filter(std::const_pointer_cast<Gtk::FileFilter>(plainText));
    chooser->set_current_name("kept.txt");
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    GtkWindow* asked = nullptr;
    ASSERT_TRUE(iterateUntil([&]() { return (asked = shownWindowOfType(GTK_TYPE_MESSAGE_DIALOG)) != nullptr; }));
    g_autofree gchar* question = nullptr;
    g_object_get(asked, "text", &question, nullptr);
    EXPECT_NE(std::string(question).find("already exists"), std::string::npos) << question;
    EXPECT_EQ(readFile(kept), "mine");
    EXPECT_TRUE(saver.getFileChooser());

    gtk_dialog_response(GTK_DIALOG(asked), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(iterateUntil([&]() { return saved.size() == 2; }));
    EXPECT_EQ(saved, (std::vector<std::string>{folder + "/first.md", kept}));
    EXPECT_EQ(readFile(kept), exported(Format::PlainText));
    // No second question of ours after GTK's.
    EXPECT_EQ(saver.getQuestion(), nullptr);
    EXPECT_FALSE(saver.getFileChooser());
    EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"first.md", "kept.txt"}));
}

TEST_F(ConversationSaverTest, TheFilterDecidesTheFormatAndTheNameFollowsIt) {
    struct Case {
        const char* chosen;
        bool plainTextFilter;
        const char* written;
        Format format;
    };
    const Case cases[] = {
        {"a.md", false, "a.md", Format::Markdown},
        {"b.md", true, "b.txt", Format::PlainText},
        {"c", false, "c.md", Format::Markdown},
        {"d.MARKDOWN", false, "d.MARKDOWN", Format::Markdown},
        // With the filter the chooser starts with, an extension the user typed decides.
        {"e.txt", false, "e.txt", Format::PlainText},
        {"f.v2", true, "f.v2.txt", Format::PlainText},
    };
    std::vector<std::string> expectedFiles;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        saver.saveChosen(parent, conversation, folder + "/" + c.chosen, c.plainTextFilter);
        const std::string path = folder + "/" + c.written;
        EXPECT_EQ(readFile(path), exported(c.format));
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(saved.back(), path);
        expectedFiles.push_back(c.written);
        std::sort(expectedFiles.begin(), expectedFiles.end());
        EXPECT_EQ(folderEntries(folder), expectedFiles);
    }
    // Markdown keeps the answer exactly as the model wrote it.
    EXPECT_NE(readFile(folder + "/a.md").find(conversation.exchanges[0].answer), std::string::npos);
}

TEST_F(ConversationSaverTest, ANameNobodyAskedAboutIsReplacedOnlyAfterOurQuestion) {
    // "kept" became kept.txt through the filter: GTK asked about "kept", nobody about kept.txt.
    const std::string kept = folder + "/kept.txt";
    writeFile(kept, "mine");

    saver.saveChosen(parent, conversation, folder + "/kept", true);
    QuestionDialog* question = saver.getQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->get_visible());
    EXPECT_TRUE(question->get_modal());
    EXPECT_EQ(question->get_transient_for(), &parent);
    EXPECT_EQ(question->labelMessage.get_text(), "A file named “kept.txt” already exists. Replace it?");
    EXPECT_EQ(question->buttonAccept.get_label(), "Replace");
    EXPECT_EQ(question->get_focus(), &question->buttonCancel);
    EXPECT_EQ(readFile(kept), "mine");
    // Declined: the file stays as it was, and nothing else is left in the folder.
    click(question->buttonCancel);
    EXPECT_FALSE(question->get_visible());
    EXPECT_EQ(readFile(kept), "mine");
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"kept.txt"});
    EXPECT_TRUE(saved.empty());

    saver.saveChosen(parent, conversation, folder + "/kept", true);
    click(saver.getQuestion()->buttonAccept);
    EXPECT_EQ(readFile(kept), exported(Format::PlainText));
    EXPECT_EQ(saved, std::vector<std::string>{kept});
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"kept.txt"});
}

TEST_F(ConversationSaverTest, AFailureIsSaidInOneLineAndLeavesNoFile) {
    const std::string folderNamedLikeTheFile = folder + "/folder.md";
    ASSERT_EQ(mkdir(folderNamedLikeTheFile.c_str(), 0700), 0);
    const std::string kept = folder + "/kept.md";
    writeFile(kept, "mine");
    struct Case {
        std::string path;
        bool diskFull;
        std::string message;
    };
    const Case cases[] = {
        {folder + "/missing/x.md", false,
         "The conversation could not be saved to “" + folder + "/missing/x.md”: No such file or directory"},
        // The chooser asked about these names; a folder is still never replaced, and a file only by a whole one.
        {folderNamedLikeTheFile, false,
         "The conversation could not be saved to “" + folderNamedLikeTheFile + "”: Is a directory"},
        {kept, true, "The conversation could not be saved to “" + kept + "”: File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        if (c.diskFull) {
            // No file of the process may grow past a few bytes: the disk is as good as full.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit tight = old;
            tight.rlim_cur = 16;
            setrlimit(RLIMIT_FSIZE, &tight);
        }
        saver.saveChosen(parent, conversation, c.path, false);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_DFL);
        QuestionDialog* message = saver.getMessage();
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->get_visible());
        EXPECT_EQ(message->labelMessage.get_text().raw(), c.message);
        EXPECT_FALSE(message->buttonAccept.get_visible());
        EXPECT_EQ(message->buttonCancel.get_label(), "Close");
        click(message->buttonCancel);
        EXPECT_FALSE(message->get_visible());
        EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"folder.md", "kept.md"}));
        EXPECT_EQ(folderEntries(folderNamedLikeTheFile), std::vector<std::string>{});
        EXPECT_EQ(readFile(kept), "mine");
    }
    EXPECT_TRUE(saved.empty());
}
