/*
 * Drives the shared context menu inside a real window and checks which buttons are usable, where
 * it opens, its captions and what its actions do to text, selection, clipboard and focus. A test
 * usually prepares the text and clipboard, calls popupAt(), which sets the target and refreshes
 * the buttons, and then clicks a button or calls the action directly. Clipboard reads and pastes
 * are asynchronous, so the main loop has to run before their results can be checked. One menu
 * serves both the text view and the entry.
 */
#include "contextmenu/AppContextMenu.h"

#include "support/TestEnvironment.h"
#include "text/AppTexts.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

using parlavox_test::iterateFor;
using parlavox_test::iterateUntil;

namespace {

// A shown window with a text view and an entry, both carrying the menu.
struct ContextMenuWindow : testing::Test {
    Gtk::Window window;
    Gtk::Box box{Gtk::Orientation::VERTICAL};
    Gtk::TextView view;
    Gtk::Entry entry;
    std::optional<AppContextMenu> menu;

    void SetUp() override {
        box.append(view);
        box.append(entry);
        view.set_size_request(300, 200);
        window.set_child(box);
        window.set_default_size(400, 300);
        // The menu takes the window, so it is created after the widgets are placed and is reset in
        // TearDown before the window is destroyed.
        menu.emplace(window);
        menu->setMenuTexts("Cut", "Copy", "Paste", "Select All");
        menu->applyContextMenu(view);
        menu->applyContextMenu(entry);
        window.present();
        ASSERT_TRUE(iterateUntil([this] { return window.get_mapped() && entry.get_mapped(); }));
    }
    void TearDown() override {
        menu.reset();
        window.destroy();
        iterateFor(std::chrono::milliseconds(20));
    }

    Glib::RefPtr<Gdk::Clipboard> clipboard() { return window.get_clipboard(); }

    std::string readClipboard() {
        std::optional<std::string> text;
        auto board = clipboard();
        // The callback arrives only while the main loop runs, hence the wait below. An error or a
        // missing answer comes back as a marker text, so the caller's comparison fails and shows
        // the cause.
        board->read_text_async([&](Glib::RefPtr<Gio::AsyncResult>& result) {
            try {
                text = board->read_text_finish(result);
            } catch (const Glib::Error& error) {
                text = "<error: " + std::string(error.what()) + ">";
            }
        });
        EXPECT_TRUE(iterateUntil([&] { return text.has_value(); }));
        return text.value_or("<no answer>");
    }

    void setClipboard(const std::optional<std::string>& text) {
        // No value empties the clipboard altogether, while an empty string is still offered as
        // text; the tests need both states.
        if (text) {
            clipboard()->set_text(*text);
        } else {
            clipboard()->unset_content();
        }
    }

    void selectInView(int start, int end) {
        auto buffer = view.get_buffer();
        // Offsets count characters. The first one becomes the cursor and the second the other end
        // of the selection, so start may be larger than end.
        buffer->select_range(buffer->get_iter_at_offset(start), buffer->get_iter_at_offset(end));
    }

    std::string viewSelection() {
        Gtk::TextBuffer::iterator start, end;
        // The bounds come back in text order whichever way the selection was made; without one,
        // both are at the cursor and the result is empty.
        view.get_buffer()->get_selection_bounds(start, end);
        return view.get_buffer()->get_text(start, end);
    }

    // Cut, copy, paste, select all, as "CcPS" with "-" for an insensitive button.
    std::string sensitivity() {
        std::string result;
        // Cut shows as X, copy as C, paste as P and select all as A, each at a fixed place: "-C-A"
        // means that only copy and select all can be used.
        result += menu->getCutButton().get_sensitive() ? 'X' : '-';
        result += menu->getCopyButton().get_sensitive() ? 'C' : '-';
        result += menu->getPasteButton().get_sensitive() ? 'P' : '-';
        result += menu->getSelectAllButton().get_sensitive() ? 'A' : '-';
        return result;
    }

    bool focused(Gtk::Widget& widget) {
        Gtk::Widget* focus = window.get_focus();
        // An entry gives the focus to the text widget inside it, so a focused descendant counts as
        // well.
        return focus != nullptr && (focus == &widget || focus->is_ancestor(widget));
    }

    // A click on a menu button; an insensitive button cannot be clicked.
    static void click(Gtk::Button& button) {
        // Emitting the signal by hand would reach the handler even on an insensitive button, so
        // the state is checked here.
        ASSERT_TRUE(button.get_sensitive()) << button.get_label();
        g_signal_emit_by_name(button.gobj(), "clicked");
    }

    // Lets the idle follow-ups of an action run.
    void settle() { iterateFor(std::chrono::milliseconds(50)); }
};

struct SensitivityCase {
    std::string text;
    int selectionStart; // -1: no selection
    int selectionEnd;
    bool editable;
    std::optional<std::string> clipboard;
    std::string expected;
};

// Shared by the view and the entry, which must give the same letters for the same state. "whole
// text" has 10 characters, so 0 to 10 is everything and select all has nothing left to do.
const std::vector<SensitivityCase> sensitivityCases = {
    {"chat history", 0, 4, false, "x", "-C-A"},        // read-only view with a selection: copy and select all
    {"whole text", 0, 10, true, "x", "XCP-"},          // everything selected already
    {"whole text", 10, 0, true, std::nullopt, "XC--"}, // a backwards selection counts the same
    {"", -1, -1, true, "x", "--P-"},                   // empty: only paste
    {"", -1, -1, true, std::nullopt, "----"},          // and only when the clipboard offers text
    {"some text", 2, 2, true, "x", "--PA"},            // a bare cursor is no selection
    {"some text", 2, 5, true, "x", "XCPA"},
    {"some text", -1, -1, false, "x", "---A"}, // paste needs an editable target
};

} // namespace

// Nothing has opened the menu yet, so there is no target: all buttons are off even with text on
// the clipboard, and calling the actions directly must do nothing.
TEST_F(ContextMenuWindow, noTargetMeansNothingToDo) {
    setClipboard("text");
    menu->updateMenuSensitivity();
    EXPECT_EQ(sensitivity(), "----");
    EXPECT_EQ(menu->getMenuTarget(), nullptr);
    menu->selectAll();
    menu->pasteFromClipboard();
    settle();
}

TEST_F(ContextMenuWindow, sensitivityFollowsTheTextViewUnderThePointer) {
    for (const auto& c : sensitivityCases) {
        SCOPED_TRACE(c.text + " " + std::to_string(c.selectionStart) + "-" + std::to_string(c.selectionEnd));
        // Replacing the text also drops the selection of the previous row, which the rows with -1
        // rely on.
        view.get_buffer()->set_text(c.text);
        view.set_editable(c.editable);
        if (c.selectionStart >= 0) {
            selectInView(c.selectionStart, c.selectionEnd);
        }
        setClipboard(c.clipboard);
        menu->popupAt(view, 10, 10);
        EXPECT_EQ(menu->getMenuTarget(), &view);
        EXPECT_EQ(sensitivity(), c.expected);
        menu->getPopover().popdown();
    }
}

TEST_F(ContextMenuWindow, sensitivityFollowsTheEntryUnderThePointer) {
    for (const auto& c : sensitivityCases) {
        SCOPED_TRACE(c.text + " " + std::to_string(c.selectionStart) + "-" + std::to_string(c.selectionEnd));
        entry.set_text(c.text);
        entry.set_editable(c.editable);
        if (c.selectionStart >= 0) {
            // Positions are characters here too, and the row from 10 to 0 selects backwards.
            entry.select_region(c.selectionStart, c.selectionEnd);
        }
        setClipboard(c.clipboard);
        menu->popupAt(entry, 5, 5);
        EXPECT_EQ(menu->getMenuTarget(), &entry);
        EXPECT_EQ(sensitivity(), c.expected);
        menu->getPopover().popdown();
    }
}

TEST_F(ContextMenuWindow, pasteFollowsTheClipboardWhileTheMenuIsOpen) {
    // The view is empty, so paste is the only button that can change, and it must do so without
    // the menu being opened again.
    setClipboard(std::nullopt);
    menu->popupAt(view, 10, 10);
    EXPECT_EQ(sensitivity(), "----");
    setClipboard("arrived later");
    EXPECT_TRUE(iterateUntil([this] { return menu->getPasteButton().get_sensitive(); }));
}

TEST_F(ContextMenuWindow, opensAtThePointerEveryTime) {
    menu->popupAt(view, 20, 30);
    ASSERT_TRUE(iterateUntil([this] { return menu->getPopover().get_visible(); }));
    // The popover belongs to the window and not to the clicked field, so the point it aims at is
    // in window coordinates; that is why the expected values are translated first.
    EXPECT_EQ(menu->getPopover().get_parent(), &window);
    double x = 0, y = 0;
    ASSERT_TRUE(view.translate_coordinates(window, 20, 30, x, y));
    Gdk::Rectangle rect;
    ASSERT_TRUE(menu->getPopover().get_pointing_to(rect));
    EXPECT_EQ(rect.get_x(), static_cast<int>(x));
    EXPECT_EQ(rect.get_y(), static_cast<int>(y));
    EXPECT_EQ(rect.get_width(), 1);
    EXPECT_EQ(rect.get_height(), 1);

    // A further press, e.g. the third of a triple click, moves the open menu to the new point.
    menu->popupAt(entry, 7.9, 3.2);
    // Fractions are cut off after the translation, not rounded: 27.9 would become 27.
    ASSERT_TRUE(entry.translate_coordinates(window, 7.9, 3.2, x, y));
    ASSERT_TRUE(menu->getPopover().get_pointing_to(rect));
    EXPECT_EQ(rect.get_x(), static_cast<int>(x));
    EXPECT_EQ(rect.get_y(), static_cast<int>(y));
    EXPECT_EQ(menu->getMenuTarget(), &entry);
    EXPECT_TRUE(iterateUntil([this] { return menu->getPopover().get_visible(); }));
}

TEST_F(ContextMenuWindow, captionsFollowTheInterfaceLanguage) {
    AppTexts texts;
    int language = 1;
    // Setting the source fills in the captions at once. The lambda refers to the local variable,
    // so the change below is picked up when the menu next opens.
    menu->setTextSource(texts, [&language] { return language; });
    EXPECT_EQ(menu->getCutButton().get_label(), "Wytnij");

    language = 2;
    menu->popupAt(view, 1, 1);
    EXPECT_EQ(menu->getCutButton().get_label(), "剪切");
    EXPECT_EQ(menu->getCopyButton().get_label(), "复制");
    EXPECT_EQ(menu->getPasteButton().get_label(), "粘贴");
    EXPECT_EQ(menu->getSelectAllButton().get_label(), "全选");

    // An explicit language wins for the moment, although the source still answers 2.
    menu->applyMenuLanguage(0);
    EXPECT_EQ(menu->getSelectAllButton().get_label(), "Select All");
    menu->setMenuTexts("a", "b", "c", "d");
    EXPECT_EQ(menu->getPasteButton().get_label(), "c");
}

TEST_F(ContextMenuWindow, textViewActionsUseTheClipboardAndGiveFocusBack) {
    auto buffer = view.get_buffer();
    buffer->set_text("hello wide world");
    // Offsets 6 to 11 hold "wide " with its blank, so cutting it later leaves "hello world" with a
    // single blank.
    selectInView(6, 11);
    menu->popupAt(view, 10, 10);
    click(menu->getCopyButton());
    EXPECT_EQ(readClipboard(), "wide ");
    settle();
    EXPECT_FALSE(menu->getPopover().get_visible());
    EXPECT_TRUE(focused(view));
    // The selection has to outlive the copy, as the cut that follows works on the same one.
    EXPECT_EQ(viewSelection(), "wide ");

    menu->popupAt(view, 10, 10);
    click(menu->getCutButton());
    EXPECT_EQ(readClipboard(), "wide ");
    EXPECT_EQ(buffer->get_text(), "hello world");

    setClipboard("big ");
    // Offset 6 is just before "world", so "big " goes in between the two words.
    buffer->place_cursor(buffer->get_iter_at_offset(6));
    menu->popupAt(view, 10, 10);
    ASSERT_TRUE(menu->getPasteButton().get_sensitive());
    click(menu->getPasteButton());
    EXPECT_TRUE(iterateUntil([&] { return buffer->get_text() == "hello big world"; }));

    menu->popupAt(view, 10, 10);
    click(menu->getSelectAllButton());
    EXPECT_EQ(viewSelection(), "hello big world");
    settle();
    EXPECT_TRUE(focused(view));
}

TEST_F(ContextMenuWindow, readOnlyViewNeverLosesText) {
    view.get_buffer()->set_text("history");
    view.set_editable(false);
    selectInView(0, 3);
    menu->popupAt(view, 10, 10);
    // Called directly, past the insensitive buttons: the actions themselves must refuse a
    // read-only target.
    menu->cutToClipboard();
    // Set only after the cut, so that the paste has text to insert if it were let through.
    setClipboard("pasted");
    menu->pasteFromClipboard();
    settle();
    EXPECT_EQ(view.get_buffer()->get_text(), "history");
}

TEST_F(ContextMenuWindow, entryCopyKeepsTheSelectionAndCutLeavesTheCursorAtItsStart) {
    entry.set_text("compression 95");
    // Characters 4 to 11 are "ression"; cutting them leaves "comp 95" with the cursor at 4.
    entry.select_region(4, 11);
    menu->popupAt(entry, 5, 5);
    click(menu->getCopyButton());
    EXPECT_EQ(readClipboard(), "ression");
    settle();
    EXPECT_TRUE(focused(entry));
    int start = 0, end = 0;
    ASSERT_TRUE(entry.get_selection_bounds(start, end));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 11);

    menu->popupAt(entry, 5, 5);
    click(menu->getCutButton());
    EXPECT_EQ(readClipboard(), "ression");
    EXPECT_EQ(entry.get_text(), "comp 95");
    settle();
    EXPECT_FALSE(entry.get_selection_bounds(start, end));
    EXPECT_EQ(entry.get_position(), 4);
}

TEST_F(ContextMenuWindow, entryPasteReplacesTheSelectionAndSelectAllSelectsEverything) {
    entry.set_text("quality 80 %");
    // Characters 8 to 10 are "80"; the two pasted ones take their place and the cursor ends behind
    // them, at 10.
    entry.select_region(8, 10);
    setClipboard("95");
    menu->popupAt(entry, 5, 5);
    click(menu->getPasteButton());
    // The menu closes with the click and does not wait for the clipboard's answer.
    EXPECT_FALSE(menu->getPopover().get_visible());
    ASSERT_TRUE(iterateUntil([this] { return entry.get_text() == "quality 95 %"; }));
    // The focus comes back once the pasted text is in; a slow (sanitized, loaded) run needs more than a frame.
    EXPECT_TRUE(iterateUntil([this] { return focused(entry) && entry.get_position() == 10; }));
    EXPECT_TRUE(focused(entry));
    EXPECT_EQ(entry.get_position(), 10);

    // Characters count, not bytes.
    entry.set_text("żółw");
    // The word has four characters but seven bytes in UTF-8. Position 2 is behind "ó", and after
    // the one pasted letter the cursor is at 3.
    entry.set_position(2);
    setClipboard("ą");
    menu->popupAt(entry, 5, 5);
    menu->pasteFromClipboard();
    ASSERT_TRUE(iterateUntil([this] { return entry.get_text() == "żóąłw"; }));
    EXPECT_TRUE(iterateUntil([this] { return entry.get_position() == 3; }));

    menu->popupAt(entry, 5, 5);
    click(menu->getSelectAllButton());
    settle();
    int start = 0, end = 0;
    ASSERT_TRUE(entry.get_selection_bounds(start, end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
}

TEST_F(ContextMenuWindow, entryPasteOfEmptyTextChangesNothing) {
    entry.set_text("80");
    // If the empty text replaced the selected "8", only "0" would be left.
    entry.select_region(0, 1);
    setClipboard("");
    menu->popupAt(entry, 5, 5);
    menu->pasteFromClipboard();
    // There is no change to wait for, so the loop runs for a fixed time in which a wrong one could
    // happen.
    settle();
    EXPECT_EQ(entry.get_text(), "80");
}

TEST_F(ContextMenuWindow, onlyTheConversationsViewOffersToSaveIt) {
    AppTexts texts;
    menu->setTextSource(texts, [] { return 1; });
    menu->offerSavingConversation(view);
    // The entry comes first and the view second, on the same menu, so the extra button has to be
    // shown or hidden anew at each opening.
    menu->popupAt(entry, 1, 1);
    EXPECT_FALSE(menu->getSaveConversationButton().get_visible());
    menu->popupAt(view, 1, 1);
    EXPECT_TRUE(menu->getSaveConversationButton().get_visible());
    EXPECT_EQ(menu->getSaveConversationButton().get_label(), "Zapisz rozmowę…");
    // The button names a window action instead of doing the work itself; the window must provide
    // save-conversation for it to have an effect.
    EXPECT_EQ(menu->getSaveConversationButton().get_action_name(), "win.save-conversation");
}
