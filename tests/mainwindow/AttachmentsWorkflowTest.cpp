// Pictures, documents and files in the real window: dropped onto it, pasted into the message, offered by the file
// chooser of every role with a message; their chips, the chat history's lines that name them, and both again
// after a restart.
#include "DropFiles.h"
#include "TextWorkflowSupport.h"

#include "config/ConversationStore.h"
#include "mainwindow/AttachedFilesStrip.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/frame.h>
#include <gtkmm/picture.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>

using namespace parlavox_test;
using namespace std::string_literals;

// Works on attachments through the window itself: drop() and paste() bring files in, chips() reads
// back what the strip shows, and restart() opens a second window to see what was saved. Chips and
// thumbnails can appear later than the action that caused them, so the tests wait with
// iterateUntil() before they index into the list.
class AttachmentsWorkflowTest : public TextWorkflowFixture {
protected:
    std::string folder = makeTempFolder("parlavox-attach-");
    // Empty when the variable was not set, in which case TearDown unsets it instead of restoring
    // it.
    std::string previousBackend;
    GPrintFunc previousPrint = nullptr;
    // Whether screen reader names can be read: GTK picks its accessibility backend once per process, so only when
    // no widget was made before (as when CTest runs each test on its own).
    bool namesReadable = false;

    // Chooses the test backend before the base SetUp. Unlike a test that is about names alone,
    // this one goes on without the backend: namesReadable stays false and only the name checks
    // fall away.
    void SetUp() override {
        if (const char* backend = g_getenv("GTK_A11Y")) {
            previousBackend = backend;
        }
        g_setenv("GTK_A11Y", "test", TRUE);
        Gtk::Label probe;
        GtkATContext* context =
            gtk_at_context_create(GTK_ACCESSIBLE_ROLE_LABEL, GTK_ACCESSIBLE(probe.gobj()), gdk_display_get_default());
        // A null context means no accessibility backend is active in this process.
        namesReadable = context != nullptr;
        if (context != nullptr) {
            g_object_unref(context);
        }
        // The test backend prints every change.
        previousPrint = g_set_print_handler([](const char*) {});
        TextWorkflowFixture::SetUp();
    }

    // The base goes first, while the folder, the print handler and the backend setting are still
    // those of the test.
    void TearDown() override {
        TextWorkflowFixture::TearDown();
        removeTree(folder);
        g_set_print_handler(previousPrint);
        if (previousBackend.empty()) {
            g_unsetenv("GTK_A11Y");
        } else {
            g_setenv("GTK_A11Y", previousBackend.c_str(), TRUE);
        }
    }

    std::string makeFile(const std::string& name, const std::string& content) {
        const std::string path = folder + "/" + name;
        writeFile(path, content);
        return path;
    }

    // Writes a genuine PNG of the given size, so the content can be recognised and a thumbnail
    // made from it.
    std::string makePicture(const std::string& name, int width, int height) {
        const std::string path = folder + "/" + name;
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
        // gdk_pixbuf_new leaves the pixels uninitialised; filling them gives the file a defined
        // content.
        gdk_pixbuf_fill(pixbuf, 0x3366ccff);
        EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr));
        g_object_unref(pixbuf);
        return path;
    }

    // Closes the window, gives the main loop 20 ms to handle the closing, and only then destroys
    // it and opens a new one. What the new window shows must come from what was stored. The new
    // window need not open in the role used before, so callers select the role again.
    void restart() {
        window->close();
        iterateFor(std::chrono::milliseconds(20));
        window.reset();
        openWindow();
    }

    // The cast is to a reference, so a widget of another type under this name throws instead of
    // giving a null pointer.
    AttachedFilesStrip& strip() {
        return dynamic_cast<AttachedFilesStrip&>(*window->getNamedWidget("scrolledwindowSelectedFiles"));
    }

    // Drops the files as a file manager would; whether the window took them.
    bool drop(const std::vector<std::string>& paths) {
        // Reports a missing drop target as such, so it is not mistaken for a drop that the window
        // declined.
        EXPECT_NE(fileDropTarget(*window), nullptr);
        const bool taken = dropFiles(*window, paths);
        settle();
        return taken;
    }

    // Points at the widgets of one chip without owning them, so a Chip should be fetched again
    // after anything that may redraw the strip. The thumbnail is null for files that are not
    // pictures and while a picture's own is not there yet.
    struct Chip {
        Gtk::Frame* frame = nullptr;
        Gtk::Label* name = nullptr;
        Gtk::Picture* thumbnail = nullptr;
        Gtk::Button* remove = nullptr;
    };

    // Searches breadth first, taking from the front, which keeps chips that lie at the same depth
    // in the order they are shown.
    std::vector<Chip> chips() {
        std::vector<Chip> found;
        std::vector<Gtk::Widget*> pending = {&strip()};
        while (!pending.empty()) {
            Gtk::Widget* at = pending.front();
            pending.erase(pending.begin());
            if (auto* frame = dynamic_cast<Gtk::Frame*>(at)) {
                Chip chip{frame};
                // The parts are the direct children of the box inside the frame and are told apart
                // by widget type, not by position.
                for (Gtk::Widget* part = frame->get_child()->get_first_child(); part; part = part->get_next_sibling()) {
                    if (auto* button = dynamic_cast<Gtk::Button*>(part)) {
                        chip.remove = button;
                    } else if (auto* label = dynamic_cast<Gtk::Label*>(part)) {
                        chip.name = label;
                    } else if (auto* picture = dynamic_cast<Gtk::Picture*>(part)) {
                        chip.thumbnail = picture;
                    }
                }
                found.push_back(chip);
                // The inside of a frame is already read, so its children are not queued.
                continue;
            }
            for (Gtk::Widget* child = at->get_first_child(); child; child = child->get_next_sibling()) {
                pending.push_back(child);
            }
        }
        return found;
    }

    std::vector<std::string> chipNames() {
        std::vector<std::string> names;
        for (const Chip& chip : chips()) {
            names.push_back(chip.name->get_text());
        }
        return names;
    }

    // "" when a screen reader would say the expected name (or names cannot be read in this process).
    std::string accessibleLabelCheck(Gtk::Widget& widget, const std::string& expected) const {
        // Where names cannot be read, this reports a match, so the rest of the test still counts.
        if (!namesReadable) {
            return "";
        }
        char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                         expected.c_str());
        const std::string result = wrong ? wrong : "";
        g_free(wrong);
        return result;
    }

    // The system message of an OpenAI chat body, where the chat context goes.
    static std::string systemContentOf(const std::string& body) {
        JsonParser* parser = json_parser_new();
        std::string content;
        // A body that is not valid JSON leaves the content empty, and the caller's search then
        // fails. The first message is taken by position; its role is not checked.
        if (json_parser_load_from_data(parser, body.data(), static_cast<gssize>(body.size()), nullptr)) {
            JsonArray* messages =
                json_object_get_array_member(json_node_get_object(json_parser_get_root(parser)), "messages");
            content = json_object_get_string_member(json_array_get_object_element(messages, 0), "content");
        }
        // The JSON strings belong to the parser, so it is released only after the content has been
        // copied.
        g_object_unref(parser);
        return content;
    }

    Gtk::TextView& message() { return textView("scrolledwindowUserMessage"); }

    // Activates the text view's own paste action, the one its keyboard shortcut and menu use, so
    // whatever handles pasting in the window takes part.
    void paste() {
        gtk_widget_activate_action(GTK_WIDGET(message().gobj()), "clipboard.paste", nullptr);
        settle();
    }

    static Glib::RefPtr<Gdk::Texture> texture(int width, int height) {
        auto pixbuf = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, true, 8, width, height);
        pixbuf->fill(0xcc3300ff);
        return Gdk::Texture::create_for_pixbuf(pixbuf);
    }

    // Pasted pictures are stored under the conversation store's folder and not in this fixture's
    // temporary folder.
    static std::string pastedFolder() { return ConversationStore::defaultFolder() + "/attachments"; }
};

// Covers one exchange with a picture, a document and a text file, a second one that carries the
// first as context, a role that takes no files, and a restart.
TEST_F(AttachmentsWorkflowTest, DroppedFilesGoToTheShownRoleAndTheHistoryNamesThemAfterARestart) {
    const std::string shot = makePicture("shot.png", 1600, 900);
    // A PDF by its first bytes, whatever its name says.
    const std::string contract = makeFile("contract", "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n");
    const std::string notes = makeFile("notes.txt", "Buy milk\n");
    answerWith("A dialog.", "");
    openWindow();
    selectRole("custom_role");
    EXPECT_TRUE(drop({shot, contract, notes}));
    // The thumbnail arrives some time after the chip. The size is tested first, which keeps
    // chips()[2] within range. That chip is shot.png: the strip shows contract, notes.txt,
    // shot.png although the picture was dropped first.
    ASSERT_TRUE(iterateUntil([&]() { return chips().size() == 3 && chips()[2].thumbnail != nullptr; }));
    EXPECT_EQ(chipNames(), (std::vector<std::string>{"contract", "notes.txt", "shot.png"}));
    EXPECT_EQ(chips()[0].thumbnail, nullptr);
    EXPECT_EQ(chips()[1].thumbnail, nullptr);
    // The remove button's name says "picture" for a picture only; the document is named by its
    // file name alone.
    EXPECT_EQ(accessibleLabelCheck(*chips()[0].remove, "Remove contract"), "");
    EXPECT_EQ(accessibleLabelCheck(*chips()[2].remove, "Remove picture shot.png"), "");
    EXPECT_EQ(widget<Gtk::Label>("labelSelectedFilesCount").get_text(), "Files added: 3");
    // A picture alone is a question too.
    EXPECT_TRUE(iterateUntil([&]() { return sensitive("buttonSubmit"); }));

    // The log names what went with the text; with the chat context, the next request carries that log.
    widget<Gtk::CheckButton>("checkbuttonChatContext").set_active(true);
    typeAndWaitFor("scrolledwindowUserMessage", "What is this?");
    submitAndWait();
    // Each kind of attachment has its own word in the log: contract is a document because of its
    // content, notes.txt a file and shot.png a picture.
    const std::string entry = "User (TS):\n\nWhat is this?\n\n[document: contract]\n[file: notes.txt]\n"
                              "[picture: shot.png]\n\nAI (TS):\n\nA dialog.";
    EXPECT_EQ(historyWithoutTimes(), entry);
    // Answered: the picture and the document leave the strip, so they are not sent again; a text file stays.
    EXPECT_EQ(chipNames(), (std::vector<std::string>{"notes.txt"}));
    submitAndWait();
    // Searches the system message of the second request for the first exchange. The text stops at
    // "AI (" because the time that follows differs from run to run.
    EXPECT_NE(systemContentOf(server.requests().back().body)
                  .find("What is this?\n\n[document: contract]\n[file: notes.txt]\n[picture: shot.png]\n\nAI ("),
              std::string::npos);
    // Kept to compare with what the history shows after the restart.
    const std::string twoExchanges = historyWithoutTimes();

    // The speaker has no message: a drop there is not taken, and the custom role's files stay its own.
    selectRole("speaker");
    // drop() returns whether the window took the files, so false means the drop itself was
    // declined.
    EXPECT_FALSE(drop({notes}));
    selectRole("custom_role");
    EXPECT_EQ(chipNames(), (std::vector<std::string>{"notes.txt"}));

    restart();
    selectRole("custom_role");
    // Waits for the restored chip. The picture and the document left the strip before the restart
    // and must not come back with it.
    ASSERT_TRUE(iterateUntil([&]() { return chips().size() == 1; }));
    EXPECT_EQ(chipNames(), (std::vector<std::string>{"notes.txt"}));
    EXPECT_EQ(historyWithoutTimes(), twoExchanges);
}

// A pasted picture has no file yet, so the window has to store one. The test checks its name,
// access rights and size, then that pasting text still works and that the stored pictures survive
// a restart.
TEST_F(AttachmentsWorkflowTest, APastedPictureBecomesAFileOfTheUsersWhileTextStillPastes) {
    openWindow();
    selectRole("teacher");
    auto clipboard = message().get_clipboard();
    clipboard->set_texture(texture(300, 200));
    paste();
    // Waits for the chip and its thumbnail, as neither has to be there when paste() returns.
    ASSERT_TRUE(iterateUntil([&]() { return chips().size() == 1 && chips()[0].thumbnail != nullptr; }));
    EXPECT_EQ(textOf("scrolledwindowUserMessage"), "");
    const std::string name = chipNames().at(0);
    // The name is made of the date and the time down to the second. The pattern checks its shape
    // only, so the test does not depend on the clock.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(pasted-\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.png)"))) << name;
    EXPECT_EQ(accessibleLabelCheck(*chips()[0].remove, "Remove picture " + name), "");
    const std::string path = pastedFolder() + "/" + name;
    // The user's own: nobody else may read what was on their screen.
    struct stat info {};
    // An assertion, because the mode checked next is only filled in when stat succeeds.
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // st_mode also holds the file type; the mask 0777 leaves the permission bits. 0600 lets the
    // owner read and write the file, and 0700 on the folder keeps others from opening it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(pastedFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    int width = 0;
    int height = 0;
    // Reads the size from the stored file: 300 by 200 means that the picture itself was saved and
    // not a reduced thumbnail.
    ASSERT_NE(gdk_pixbuf_get_file_info(path.c_str(), &width, &height), nullptr);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);

    // The same picture again is another file, within the same second too.
    paste();
    ASSERT_TRUE(iterateUntil([&]() { return chips().size() == 2; }));
    // Two entries in the folder show that the second picture did not overwrite the first, even if
    // both names would carry the same second.
    EXPECT_EQ(folderEntries(pastedFolder()).size(), 2u);

    // Text pastes as before, and so does text that comes with a picture of itself.
    clipboard->set_text("Explain this picture.");
    paste();
    EXPECT_EQ(textOf("scrolledwindowUserMessage"), "Explain this picture.");
    // Clears the message, so the next comparison sees only what the next paste puts there.
    type("scrolledwindowUserMessage", "");
    // Offers a picture and a text in a single clipboard content, as a spreadsheet does for copied
    // cells. The text must win: "Cell A1" goes into the message and the number of chips stays at
    // two.
    GdkContentProvider* both[] = {gdk_content_provider_new_typed(GDK_TYPE_TEXTURE, texture(20, 10)->gobj()),
                                  gdk_content_provider_new_typed(G_TYPE_STRING, "Cell A1")};
    // The union takes over the references to both providers, so only the union is released here;
    // the clipboard keeps a reference of its own.
    GdkContentProvider* union_ = gdk_content_provider_new_union(both, 2);
    gdk_clipboard_set_content(clipboard->gobj(), union_);
    g_object_unref(union_);
    paste();
    EXPECT_EQ(textOf("scrolledwindowUserMessage"), "Cell A1");
    EXPECT_EQ(chips().size(), 2u);
    const std::vector<std::string> pasted = chipNames();

    // Saved files: they are there after a restart.
    restart();
    selectRole("teacher");
    ASSERT_TRUE(iterateUntil([&]() { return chips().size() == 2 && chips()[1].thumbnail != nullptr; }));
    // The same names in the same order show that the chips refer to the stored files and were not
    // made anew.
    EXPECT_EQ(chipNames(), pasted);
}

// First a file refused in a real request, then reports handed directly to the strip, which covers
// combinations that the request does not produce.
TEST_F(AttachmentsWorkflowTest, ARefusedFileIsARedChipThatSaysWhy) {
    const std::string binary = makeFile("data.bin", "PK\x03\x04\0\0binary"s);
    const std::string notes = makeFile("notes.txt", "Fine text");
    answerWith("Read.", "");
    openWindow();
    selectRole("custom_role");
    // Both files are taken by the drop, the binary one included: that its content cannot be sent
    // is no reason to decline the drop.
    EXPECT_TRUE(drop({binary, notes}));
    typeAndWaitFor("scrolledwindowUserMessage", "Read these");
    submitAndWait();
    // Both chips are still there after the answer, the refused file and the text file alike.
    // data.bin comes first by name, so index 0 is the refused one and index 1 is notes.txt.
    ASSERT_EQ(chips().size(), 2u);
    Chip refused = chips()[0];
    EXPECT_TRUE(refused.frame->has_css_class("attachment-refused"));
    const std::string reason = refused.frame->get_tooltip_text();
    EXPECT_NE(reason, "");
    // The frame's tooltip is the reason alone; the name's tooltip puts the full path on a line
    // before it.
    EXPECT_EQ(refused.name->get_tooltip_text().raw(), binary + "\n" + reason);
    EXPECT_FALSE(chips()[1].frame->has_css_class("attachment-refused"));

    // What the sending side may report on a file: only a refusal turns its chip red.
    const struct {
        FileReadReport report;
        bool red;
        bool marked;
    } reports[] = {
        {{notes, "The PDF has 140 pages; at most 100 are taken.", false}, true, true},
        {{notes, "", true}, false, true},
        {{notes, "", false}, false, false},
    };
    // The rows act on the same chip one after another. A problem text turns the frame red and
    // marks the name; the flag without a text marks the name only. The last row has neither, so it
    // also checks that earlier marks are taken away again.
    for (const auto& each : reports) {
        SCOPED_TRACE(each.report.problem);
        strip().applyFileReadReports({each.report});
        // Read again after each report, so no pointer from before the update is used.
        const Chip chip = chips().at(1);
        EXPECT_EQ(chip.frame->has_css_class("attachment-refused"), each.red);
        EXPECT_EQ(chip.name->has_css_class("error"), each.marked);
        if (each.red) {
            EXPECT_EQ(chip.frame->get_tooltip_text().raw(), each.report.problem);
        }
    }
}

// Compares the names of the chooser's filters per role. The programmer is offered text and code,
// the image role pictures, and the other roles with a message pictures, PDFs and text. The
// patterns behind the names are not looked at.
TEST_F(AttachmentsWorkflowTest, EveryRoleWithAMessageOffersTheFilesItTakes) {
    registerModels();
    openWindow();
    const struct {
        const char* role;
        std::vector<std::string> filters;
    } roles[] = {
        {"translator", {"Pictures, PDFs & Text Files", "All files"}},
        {"writing_helper", {"Pictures, PDFs & Text Files", "All files"}},
        {"writer", {"Pictures, PDFs & Text Files", "All files"}},
        {"teacher", {"Pictures, PDFs & Text Files", "All files"}},
        {"programmer", {"Text & Code Files", "All files"}},
        {"custom_role", {"Pictures, PDFs & Text Files", "All files"}},
        {"image_generation", {"Pictures", "All files"}},
    };
    for (const auto& each : roles) {
        SCOPED_TRACE(each.role);
        selectRole(each.role);
        // An assertion, because without a visible button the click and the chooser checks below
        // would have nothing to work on.
        ASSERT_TRUE(widget<Gtk::Button>("buttonSelectFiles").get_visible());
        click("buttonSelectFiles");
        auto chooser = window->getFileChooser();
        ASSERT_TRUE(chooser);
        std::vector<std::string> names;
        const auto filters = chooser->get_filters();
        for (guint i = 0; i < filters->get_n_items(); ++i) {
            names.push_back(std::dynamic_pointer_cast<const Gtk::FileFilter>(filters->get_object(i))->get_name());
        }
        EXPECT_EQ(names, each.filters);
        // Cancelling closes the chooser without attaching a file, so the next role starts with a
        // chooser of its own.
        g_signal_emit_by_name(chooser->gobj(), "response", GTK_RESPONSE_CANCEL);
        settle();
    }
    // The speaker has no message to attach files to, so the button is hidden there.
    selectRole("speaker");
    EXPECT_FALSE(widget<Gtk::Button>("buttonSelectFiles").get_visible());
}
