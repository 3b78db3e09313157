// Attaching files in the real main window through its file chooser, and what a programmer request carries.
#include "TextWorkflowSupport.h"

#include <filesystem>

using namespace parlavox_test;

// Chooses real files through the window's file chooser, reads the chips back from the strip and
// compares the request the test server received with one built from the expected fields.
class AttachedFilesTest : public TextWorkflowFixture {
protected:
    std::string folder = makeTempFolder("parlavox-files-");

    // The base goes first, so the files still exist while it runs.
    void TearDown() override {
        TextWorkflowFixture::TearDown();
        removeTree(folder);
    }

    // The name may contain folders: "src/sub/b.py" creates src/sub below the temporary folder
    // first. Returns the full path, which is what choose() and the tooltips work with.
    std::string makeFile(const std::string& name, const std::string& content) {
        const std::string path = folder + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, content);
        return path;
    }

    // The chips' labels, in order.
    std::vector<Gtk::Label*> chipLabels() {
        std::vector<Gtk::Label*> labels;
        collectLabels(widget<Gtk::ScrolledWindow>("scrolledwindowSelectedFiles"), labels);
        return labels;
    }

    // Visits a parent's children in order and each child's own children right after it, so the
    // labels come out in the order in which they are shown.
    static void collectLabels(Gtk::Widget& parent, std::vector<Gtk::Label*>& labels) {
        for (Gtk::Widget* child = parent.get_first_child(); child; child = child->get_next_sibling()) {
            // A label directly inside a button is the button's caption, such as the "x" of a chip,
            // and not a file name.
            if (auto* label = dynamic_cast<Gtk::Label*>(child); label && !dynamic_cast<Gtk::Button*>(&parent)) {
                labels.push_back(label);
            }
            collectLabels(*child, labels);
        }
    }

    std::vector<std::string> chipNames() {
        std::vector<std::string> names;
        for (Gtk::Label* label : chipLabels()) {
            names.push_back(label->get_text());
        }
        return names;
    }

    std::string countLabel() { return widget<Gtk::Label>("labelSelectedFilesCount").get_text(); }
};

// Follows three files through choosing, sending, a read failure, removal and a change of role. The
// files share the folder src, and one of them is deleted between choosing and sending.
TEST_F(AttachedFilesTest, ProgrammerSendsItsFilesUnderTheirNamesAndKeepsThemPerRole) {
    const std::string a = makeFile("src/a.txt", "alpha\n");
    const std::string b = makeFile("src/sub/b.py", "beta");
    const std::string gone = makeFile("src/gone.txt", "soon deleted");
    openWindow();
    selectRole("programmer");
    // With neither a file nor a message, the strip is hidden and there is nothing to submit.
    EXPECT_FALSE(widget<Gtk::ScrolledWindow>("scrolledwindowSelectedFiles").get_visible());
    EXPECT_FALSE(sensitive("buttonSubmit"));

    choose(a);
    EXPECT_EQ(chipNames(), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(chipLabels().front()->get_tooltip_text().raw(), a);
    EXPECT_EQ(countLabel(), "Files added: 1");
    // A file alone is enough to ask the programmer.
    EXPECT_TRUE(sensitive("buttonSubmit"));

    choose(b);
    // Choosing the same file a second time and cancelling the chooser both leave the list as it
    // is, so two names remain.
    choose(a);
    choose(gone, GTK_RESPONSE_CANCEL);
    EXPECT_EQ(chipNames(), (std::vector<std::string>{"a.txt", "sub/b.py"}));
    // Chosen last but listed in the middle: the chips do not follow the order of choosing. The
    // part of the path below the shared folder tells the files apart, hence "sub/b.py".
    choose(gone);
    EXPECT_EQ(chipNames(), (std::vector<std::string>{"a.txt", "gone.txt", "sub/b.py"}));
    EXPECT_EQ(countLabel(), "Files added: 3");
    // Deleted after it was attached, so the failure can only appear when the files are read for
    // the request.
    std::filesystem::remove(gone);

    answerWith("Looks fine.", "");
    type("scrolledwindowUserMessage", "Review please");
    submitAndWait();
    const std::string body = server.requests().back().body;
    CommunicationRequestData expected = requestFields("programmer");
    expected.userMessage = "Review please";
    // Each file is its name, a colon, a blank line and its content, with two line breaks between
    // files. "alpha\n" already ends in one, which makes three before "gone.txt". The unreadable
    // file keeps its place, with an error text instead of content.
    expected.attachedFilesText = "a.txt:\n\nalpha\n\n\ngone.txt:\n\n[Error: Unable to open file]\n\nsub/b.py:\n\nbeta";
    EXPECT_EQ(userContentOf(body), expectedUserContent(expected, body));
    // The history lists each attached file, the one that could not be read included.
    EXPECT_EQ(
        historyWithoutTimes(),
        "User (TS):\n\nReview please\n\n[file: a.txt]\n[file: gone.txt]\n[file: sub/b.py]\n\nAI (TS):\n\nLooks fine.");

    // The file that could not be sent is marked where it is shown.
    std::vector<Gtk::Label*> labels = chipLabels();
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_FALSE(labels[0]->has_css_class("error"));
    EXPECT_TRUE(labels[1]->has_css_class("error"));
    EXPECT_EQ(labels[1]->get_tooltip_text().raw(), gone + "\nUnable to open file: No such file or directory");

    // Its "x" drops it; the other names stay as they were.
    Gtk::Widget* removeButton = labels[1]->get_next_sibling();
    // The remove button is expected right after the name label within the chip; the assertion
    // stops the test before a null or different widget is clicked.
    ASSERT_NE(dynamic_cast<Gtk::Button*>(removeButton), nullptr);
    g_signal_emit_by_name(removeButton->gobj(), "clicked");
    settle();
    EXPECT_EQ(chipNames(), (std::vector<std::string>{"a.txt", "sub/b.py"}));

    // Another role has no files; coming back brings the files and the conversation back.
    selectRole("writer");
    EXPECT_FALSE(widget<Gtk::ScrolledWindow>("scrolledwindowSelectedFiles").get_visible());
    EXPECT_EQ(history(), "");
    selectRole("programmer");
    EXPECT_EQ(chipNames(), (std::vector<std::string>{"a.txt", "sub/b.py"}));
    EXPECT_EQ(countLabel(), "Files added: 2");
    // The history still names gone.txt although its chip was removed: it records what went with
    // that message, not what is attached now.
    EXPECT_EQ(
        historyWithoutTimes(),
        "User (TS):\n\nReview please\n\n[file: a.txt]\n[file: gone.txt]\n[file: sub/b.py]\n\nAI (TS):\n\nLooks fine.");
}

// Compares the whole attachment, not a sample, so a lost, repeated or altered byte anywhere in it
// is noticed.
TEST_F(AttachedFilesTest, LargeAttachmentArrivesByteForByte) {
    // 50 MB of text with multi-byte characters and Windows line ends, read off the main loop.
    const std::string line = "int żółw = 42; // línea de código\r\n";
    std::string content;
    content.reserve(50u << 20);
    // Adds lines until the text reaches 50 << 20, that is 52,428,800 bytes. Each line starts with
    // its own number, so a missing or swapped block changes the text even though the rest of the
    // line repeats.
    for (int i = 0; content.size() < (50u << 20); ++i) {
        content += std::to_string(i) + ' ' + line;
    }
    // The last line has no line break, so one added or removed at the end of the file would show.
    content += "end";
    const std::string big = makeFile("big.cpp", content);
    openWindow();
    selectRole("programmer");
    choose(big);
    answerWith("Big file read.", "");
    click("buttonSubmit");
    // Submit becomes available again once the answer is in, as the attached file alone is enough
    // to enable it. The wait has its own limit of 60 seconds because of the size.
    ASSERT_TRUE(iterateUntil([&]() { return sensitive("buttonSubmit"); }, std::chrono::seconds(60)));

    ASSERT_EQ(server.requestCount(), 1u);
    const std::string body = server.requests().front().body;
    CommunicationRequestData expected = requestFields("programmer");
    expected.attachedFilesText = "big.cpp:\n\n" + content;
    const std::string sent = userContentOf(body);
    // The sizes are compared first for a readable message. The contents go through EXPECT_TRUE
    // with ==, since EXPECT_EQ would print both texts of 50 MB on a mismatch.
    EXPECT_EQ(sent.size(), expectedUserContent(expected, body).size());
    EXPECT_TRUE(sent == expectedUserContent(expected, body));
    EXPECT_EQ(historyWithoutTimes(), "User (TS):\n\n[file: big.cpp]\n\nAI (TS):\n\nBig file read.");
}

TEST_F(AttachedFilesTest, TextInOtherEncodingsIsSentAndOnlyBinaryDataIsRefused) {
    using namespace std::string_literals;
    // An empty sent means the file is left out of the request altogether; an empty notice means
    // its chip stays unmarked.
    struct Case {
        const char* name;
        std::string content;
        std::string sent;   // what the attachment text holds for the file
        std::string notice; // the chip's note, "" for an unmarked chip
    };
    const std::string replaced = "Parts of this file are not UTF-8 text; they were sent as replacement characters "
                                 "(\xef\xbf\xbd).";
    // The names run from a to d, so the chips appear in the order of the cases and can be compared
    // by index. The s suffix on two contents keeps their zero bytes; a plain literal would end at
    // the first one.
    const std::vector<Case> cases = {
        {"a.txt", "UTF-8: Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87", "UTF-8: Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87", ""},
        {"b.txt", "\xff\xfe\x5a\x00\x61\x00\x7c\x01\xf3\x00\x42\x01\x07\x01"s, "Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87",
         ""},
        {"c.txt", "caf\xe9 cr\xe8me", "caf\xef\xbf\xbd cr\xef\xbf\xbdme", replaced},
        // Neither picture, PDF nor text: left out of the request.
        {"d.bin", "PK\x03\x04\0\0binary"s, "", "The file is neither a picture, a PDF nor text."},
    };
    openWindow();
    selectRole("programmer");
    std::string expectedText;
    for (const Case& c : cases) {
        choose(makeFile(c.name, c.content));
        if (!c.sent.empty()) {
            expectedText += std::string(c.name) + ":\n\n" + c.sent + "\n\n";
        }
    }
    // Drops the two line breaks after the last file that was sent, as they stand between files
    // only. The refused d.bin added nothing, so the text ends with c.txt.
    expectedText.erase(expectedText.size() - 2);
    answerWith("Read them.", "");
    submitAndWait();

    const std::string body = server.requests().back().body;
    CommunicationRequestData expected = requestFields("programmer");
    expected.attachedFilesText = expectedText;
    EXPECT_EQ(userContentOf(body), expectedUserContent(expected, body));

    // The chips say which files did not go as they are.
    const std::vector<Gtk::Label*> labels = chipLabels();
    // Four chips for three files sent: a refused file stays in the strip, where its note can be
    // read.
    ASSERT_EQ(labels.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // b.txt is unmarked although its bytes changed on the way, since its text arrived whole.
        // c.txt, which lost characters, and d.bin, which was not sent, are marked.
        const bool marked = !cases[i].notice.empty();
        EXPECT_EQ(labels[i]->has_css_class("error"), marked);
        const std::string tooltip = labels[i]->get_tooltip_text();
        EXPECT_EQ(tooltip, folder + "/" + cases[i].name + (marked ? "\n" + cases[i].notice : std::string()));
    }
}
