/*
 * Shows one shared popover with cut, copy, paste and select all for every text view and entry it
 * is attached to. A secondary click or a menu key leads to popupAt, which records the widget in
 * menuTarget, refreshes labels and button states and opens the popover in the parent window. The
 * button handlers then act on menuTarget, close the popover and give the focus back from an idle
 * callback. Text views leave the clipboard work to their buffer, while entries are handled by hand
 * here.
 */
#include "contextmenu/AppContextMenu.h"

#include "text/AppTexts.h"

#include <gdkmm/clipboard.h>
#include <gdkmm/contentformats.h>
#include <glibmm/main.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/shortcut.h>
#include <gtkmm/shortcutaction.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/shortcuttrigger.h>
#include <sigc++/adaptors/track_obj.h>

namespace {

// Whether the clipboard offers something the widgets can read as text.
bool clipboardOffersText(const Glib::RefPtr<Gdk::Clipboard>& clipboard) {
    // Looks only at the offered formats and does not fetch the content, so a later read can still
    // fail; finishEntryPaste handles that.
    if (!clipboard) {
        return false;
    }
    const auto formats = clipboard->get_formats();
    return formats && (formats->contain_mime_type("text/plain") ||
                       formats->contain_mime_type("text/plain;charset=utf-8") || formats->contain_gtype(G_TYPE_STRING));
}

} // namespace

AppContextMenu::AppContextMenu(Gtk::Window& parent) : parent(parent) {
    makeContextMenu();
}

AppContextMenu::~AppContextMenu() {
    clipboardChanged.disconnect();
    // popupAt parents the popover by hand, so it has to be unparented by hand before it is
    // destroyed.
    if (popover.get_parent() != nullptr) {
        popover.unparent();
    }
}

void AppContextMenu::makeContextMenu() {
    // An existing child means the menu is built already; going on would connect the handlers a
    // second time and run each command twice.
    if (popover.get_child() != nullptr) {
        return;
    }
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    box->set_margin(5);
    box->append(buttonCut);
    box->append(buttonCopy);
    box->append(buttonPaste);
    box->append(buttonSelectAll);
    box->append(buttonSaveConversation);
    // The button triggers the window's action by name, which GTK looks up through the widget's
    // ancestors; this works because popupAt parents the popover to the window. The clicked handler
    // below only closes the menu.
    buttonSaveConversation.set_action_name("win.save-conversation");
    buttonSaveConversation.set_visible(false);
    popover.set_child(*box);

    buttonCut.signal_clicked().connect(sigc::mem_fun(*this, &AppContextMenu::cutToClipboard));
    buttonCopy.signal_clicked().connect(sigc::mem_fun(*this, &AppContextMenu::copyToClipboard));
    buttonPaste.signal_clicked().connect(sigc::mem_fun(*this, &AppContextMenu::pasteFromClipboard));
    buttonSelectAll.signal_clicked().connect(sigc::mem_fun(*this, &AppContextMenu::selectAll));
    buttonSaveConversation.signal_clicked().connect([this]() { popover.popdown(); });
    // The clipboard is watched only while the menu is open; popupAt connects again at the next
    // opening.
    popover.signal_closed().connect([this]() { clipboardChanged.disconnect(); });
}

void AppContextMenu::applyContextMenu(Gtk::TextView& textView) {
    attach(textView);
}

// Only the address is kept, and popupAt compares it with the clicked widget to decide whether the
// save button shows. A later call replaces the earlier target.
void AppContextMenu::offerSavingConversation(Gtk::Widget& target) {
    conversationTarget = &target;
}

void AppContextMenu::applyContextMenu(Gtk::Entry& entry) {
    attach(entry);
}

void AppContextMenu::attach(Gtk::Widget& target) {
    // Capture phase, so the press is claimed before the widget's own menu can open.
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_SECONDARY);
    click->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    Gtk::GestureClick* gesture = click.get(); // the widget owns the gesture; a RefPtr here would keep it forever
    // The lambda holds bare references; track_obj drops the handler as soon as the menu or the
    // target is destroyed, so it cannot run on a dead object.
    click->signal_pressed().connect(sigc::track_obj(
        [this, &target, gesture](int, double x, double y) {
            if (dynamic_cast<Gtk::Entry*>(&target) != nullptr) {
                popover.popdown();
            }
            gesture->set_state(Gtk::EventSequenceState::CLAIMED);
            popupAt(target, x, y);
        },
        *this, target));
    target.add_controller(click);

    // The keyboard ways to a context menu lead to this one as well.
    auto keys = Gtk::ShortcutController::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    // Either key combination fires the shortcut.
    keys->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string("<Shift>F10|Menu"),
                                             Gtk::CallbackAction::create(sigc::track_obj(
                                                 [this, &target](Gtk::Widget&, const Glib::VariantBase&) {
                                                     popupAtCursor(target);
                                                     // True marks the key as handled, so it goes no
                                                     // further to the widget's own bindings.
                                                     return true;
                                                 },
                                                 *this, target))));
    target.add_controller(keys);
}

void AppContextMenu::setMenuTexts(const Glib::ustring& cut, const Glib::ustring& copy, const Glib::ustring& paste,
                                  const Glib::ustring& selectAll) {
    buttonCut.set_label(cut);
    buttonCopy.set_label(copy);
    buttonPaste.set_label(paste);
    buttonSelectAll.set_label(selectAll);
}

// Keeps a pointer to the source, which must therefore outlive the menu's use of it. The position
// function is asked again at every opening, so a changed language shows up without another call
// here; with no function, position 0 is used once.
void AppContextMenu::setTextSource(const AppTexts& source, std::function<int()> position) {
    texts = &source;
    languagePosition = std::move(position);
    applyMenuLanguage(languagePosition ? languagePosition() : 0);
}

void AppContextMenu::applyMenuLanguage(int position) {
    if (texts == nullptr) {
        return;
    }
    setMenuTexts(texts->getText(position, "context_cut"), texts->getText(position, "context_copy"),
                 texts->getText(position, "context_paste"), texts->getText(position, "context_select_all"));
    buttonSaveConversation.set_label(texts->getText(position, "save_conversation_menu"));
}

// Runs at every opening and again whenever the clipboard changes while the menu is open. With no
// target both casts give null, all flags stay false and every button is disabled.
void AppContextMenu::updateMenuSensitivity() {
    bool selection = false;
    bool editable = false;
    bool hasText = false;
    bool allSelected = false;
    if (auto* view = dynamic_cast<Gtk::TextView*>(menuTarget)) {
        auto buffer = view->get_buffer();
        Gtk::TextBuffer::const_iterator start;
        Gtk::TextBuffer::const_iterator end;
        // The const buffer selects the overload that fills const iterators.
        selection = std::as_const(*buffer).get_selection_bounds(start, end);
        editable = view->get_editable();
        hasText = buffer->get_char_count() > 0;
        allSelected = selection && hasText && start.is_start() && end.is_end();
    } else if (auto* entry = dynamic_cast<Gtk::Entry*>(menuTarget)) {
        int start = 0;
        int end = 0;
        selection = entry->get_selection_bounds(start, end);
        editable = entry->get_editable();
        const int length = entry->get_text_length();
        hasText = length > 0;
        // Select all is pointless once everything is selected: with 5 characters, a selection from
        // 0 to 5 disables the button, while 0 to 4 leaves it enabled.
        allSelected = selection && hasText && start == 0 && end == length;
    }
    buttonCut.set_sensitive(selection && editable);
    buttonCopy.set_sensitive(selection);
    // The null test has to stand before the clipboard is fetched from the target.
    buttonPaste.set_sensitive(editable && menuTarget != nullptr && clipboardOffersText(menuTarget->get_clipboard()));
    buttonSelectAll.set_sensitive(hasText && !allSelected);
}

void AppContextMenu::popupAt(Gtk::Widget& target, double x, double y) {
    // Set first, because updateMenuSensitivity and the button handlers all read the target from
    // this field.
    menuTarget = &target;
    buttonSaveConversation.set_visible(&target == conversationTarget);
    if (texts != nullptr && languagePosition) {
        applyMenuLanguage(languagePosition());
    }
    updateMenuSensitivity();
    // Another program may take or fill the clipboard while the menu is open.
    clipboardChanged.disconnect();
    // The old connection is dropped first, so reopening the menu over another widget without a
    // close in between does not leave two handlers running.
    clipboardChanged =
        target.get_clipboard()->signal_changed().connect(sigc::mem_fun(*this, &AppContextMenu::updateMenuSensitivity));

    // The popover hangs on the window rather than on the target, so it is parented once and serves
    // all widgets. That is why the click position has to be converted to window coordinates below.
    if (popover.get_parent() == nullptr) {
        popover.set_parent(parent);
    }
    // GTK 4.8 complains when an autohiding popover opens in a window where nothing has the focus.
    if (parent.get_focus() == nullptr) {
        if (auto* entry = dynamic_cast<Gtk::Entry*>(&target)) {
            // Plain grab_focus on an entry can select its whole text, which would change the
            // selection the menu is about to act on.
            entry->grab_focus_without_selecting();
        } else {
            target.grab_focus();
        }
    }
    double windowX = 0;
    double windowY = 0;
    // When no conversion is possible, the menu points at the window's top left corner.
    if (!target.translate_coordinates(parent, x, y, windowX, windowY)) {
        windowX = 0;
        windowY = 0;
    }
    popover.set_pointing_to(Gdk::Rectangle(static_cast<int>(windowX), static_cast<int>(windowY), 1, 1));
    popover.popup();
}

// Finds a place for a menu opened from the keyboard, where there is no pointer position. A text
// view uses the lower end of its cursor: a cursor at y 40 with height 20 gives 60 in buffer
// coordinates, which are then converted to widget coordinates to account for scrolling. An entry
// uses its own lower left corner.
void AppContextMenu::popupAtCursor(Gtk::Widget& target) {
    if (auto* view = dynamic_cast<Gtk::TextView*>(&target)) {
        Gdk::Rectangle strong;
        Gdk::Rectangle weak;
        view->get_cursor_locations(strong, weak);
        int x = 0;
        int y = 0;
        view->buffer_to_window_coords(Gtk::TextWindowType::WIDGET, strong.get_x(), strong.get_y() + strong.get_height(),
                                      x, y);
        popupAt(target, x, y);
    } else {
        popover.popdown();
        popupAt(target, 0, target.get_height());
    }
}

// Runs restore once, after control is back in the main loop. The commands call popdown after
// scheduling this, so the popover is already told to close when the focus moves. The callback is
// dropped if the menu or the target is destroyed first, which lets the callers capture bare
// pointers.
void AppContextMenu::restoreFocusLater(Gtk::Widget& target, std::function<void()> restore) {
    Glib::signal_idle().connect_once(sigc::track_obj(std::move(restore), *this, target), Glib::PRIORITY_DEFAULT_IDLE);
}

void AppContextMenu::refocusLater(Gtk::Widget& target) {
    restoreFocusLater(target, [this, &target]() {
        parent.grab_focus();
        target.grab_focus();
    });
}

void AppContextMenu::cutToClipboard() {
    if (menuTarget == nullptr) {
        return;
    }
    if (auto* view = dynamic_cast<Gtk::TextView*>(menuTarget)) {
        // The buffer removes only editable text; the view's setting is passed as the default for
        // text without an editable tag.
        view->get_buffer()->cut_clipboard(view->get_clipboard(), view->get_editable());
        refocusLater(*view);
    } else if (auto* entry = dynamic_cast<Gtk::Entry*>(menuTarget)) {
        int start = 0;
        int end = 0;
        if (entry->get_editable() && entry->get_selection_bounds(start, end)) {
            // Selection bounds and substr both count characters, not bytes: bounds 2 and 5 take
            // substr(2, 3). The text must be copied before the deletion below.
            entry->get_clipboard()->set_text(entry->get_text().substr(start, end - start));
            entry->delete_selection();
            restoreFocusLater(*entry, [entry, start]() {
                entry->grab_focus();
                // Focusing an entry can select all its text, so the cursor is put back where the
                // cut text began.
                entry->set_position(start);
            });
        }
    }
    popover.popdown();
}

void AppContextMenu::copyToClipboard() {
    if (menuTarget == nullptr) {
        return;
    }
    if (auto* view = dynamic_cast<Gtk::TextView*>(menuTarget)) {
        view->get_buffer()->copy_clipboard(view->get_clipboard());
        refocusLater(*view);
    } else if (auto* entry = dynamic_cast<Gtk::Entry*>(menuTarget)) {
        int start = 0;
        int end = 0;
        // Without a selection the clipboard keeps what it holds, and the menu just closes.
        if (entry->get_selection_bounds(start, end)) {
            entry->get_clipboard()->set_text(entry->get_text().substr(start, end - start));
            restoreFocusLater(*entry, [entry, start, end]() {
                entry->grab_focus();
                // Restores the copied range, which taking the focus may have replaced by the whole
                // text.
                entry->select_region(start, end);
            });
        }
    }
    popover.popdown();
}

void AppContextMenu::pasteFromClipboard() {
    if (menuTarget == nullptr) {
        return;
    }
    if (auto* view = dynamic_cast<Gtk::TextView*>(menuTarget)) {
        auto buffer = view->get_buffer();
        buffer->paste_clipboard(view->get_clipboard(), view->get_editable());
        // The lambda holds its own reference to the buffer, so the insert mark it scrolls to stays
        // valid even if the view is given another buffer meanwhile.
        restoreFocusLater(*view, [this, view, buffer]() {
            view->scroll_to(buffer->get_insert(), 0);
            parent.grab_focus();
            view->grab_focus();
        });
    } else if (auto* entry = dynamic_cast<Gtk::Entry*>(menuTarget)) {
        auto clipboard = entry->get_clipboard();
        // The text arrives later, through the main loop. The clipboard is captured because the
        // read must be finished on the object that started it, and track_obj drops the callback if
        // the menu or the entry is gone by then.
        clipboard->read_text_async(sigc::track_obj(
            [this, entry, clipboard](Glib::RefPtr<Gio::AsyncResult>& result) {
                finishEntryPaste(*entry, clipboard, result);
            },
            *this, *entry));
    }
    popover.popdown();
}

void AppContextMenu::finishEntryPaste(Gtk::Entry& entry, const Glib::RefPtr<Gdk::Clipboard>& clipboard,
                                      const Glib::RefPtr<Gio::AsyncResult>& result) {
    Glib::ustring text;
    try {
        text = clipboard->read_text_finish(result);
    } catch (const Glib::Error&) {
        return; // the clipboard changed or holds no text after all: nothing to paste
    }
    // Checked again, since the entry may have become read-only while the text was on its way.
    if (text.empty() || !entry.get_editable()) {
        return;
    }
    // Pasting replaces the selection. The position is read only after this, because deleting text
    // before the cursor moves it.
    entry.delete_selection();
    int position = entry.get_position();
    // The length counts bytes but the position counts characters, and insert_text moves the
    // position past the new text: a two-byte "é" inserted at 3 leaves it at 4.
    entry.insert_text(text, static_cast<int>(text.bytes()), position);
    restoreFocusLater(entry, [&entry, position]() {
        entry.grab_focus();
        entry.set_position(position);
    });
}

void AppContextMenu::selectAll() {
    if (menuTarget == nullptr) {
        return;
    }
    if (auto* view = dynamic_cast<Gtk::TextView*>(menuTarget)) {
        auto buffer = view->get_buffer();
        buffer->select_range(buffer->begin(), buffer->end());
        refocusLater(*view);
    } else if (auto* entry = dynamic_cast<Gtk::Entry*>(menuTarget)) {
        // An end of -1 means the end of the text.
        entry->select_region(0, -1);
        refocusLater(*entry);
    }
    popover.popdown();
}
