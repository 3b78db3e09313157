#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/popover.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>
#include <sigc++/trackable.h>

#include <functional>

class AppTexts;

// The one right-click menu (Cut, Copy, Paste, Select All) shared by the text views and entries of a window,
// used instead of GTK's built-in menus. It must not outlive its parent window.
class AppContextMenu : public sigc::trackable {
public:
    explicit AppContextMenu(Gtk::Window& parent);
    ~AppContextMenu();
    AppContextMenu(const AppContextMenu&) = delete;
    AppContextMenu& operator=(const AppContextMenu&) = delete;

    // Lays out the four buttons in the popover and connects their actions (run by the constructor).
    void makeContextMenu();

    // Opens this menu on a secondary click (or the Menu key / Shift+F10) instead of the widget's own menu.
    void applyContextMenu(Gtk::TextView& textView);
    void applyContextMenu(Gtk::Entry& entry);
    // The target's menu also offers "Save Conversation…" (the window's action win.save-conversation).
    void offerSavingConversation(Gtk::Widget& target);

    // Sets the button captions as given; the windows use setTextSource instead.
    void setMenuTexts(const Glib::ustring& cut, const Glib::ustring& copy, const Glib::ustring& paste,
                      const Glib::ustring& selectAll);

    // How a window gives the menu its captions: from now on they are looked up in texts, in the language that
    // languagePosition reports at the moment the menu opens; relabels at once as well. texts must outlive the menu.
    void setTextSource(const AppTexts& texts, std::function<int()> languagePosition);
    // Relabels from the text source in the given interface language (nothing happens without a text source).
    void applyMenuLanguage(int languagePosition);

    // Enables the buttons that make sense for the current target.
    void updateMenuSensitivity();

    // Opens the menu for a text view or entry at a point in its own coordinates, as a secondary click does.
    void popupAt(Gtk::Widget& target, double x, double y);

    // The actions behind the buttons; each does nothing without a target.
    void cutToClipboard();
    void copyToClipboard();
    void pasteFromClipboard();
    void selectAll();

    Gtk::Popover& getPopover() { return popover; }
    Gtk::Button& getCutButton() { return buttonCut; }
    Gtk::Button& getCopyButton() { return buttonCopy; }
    Gtk::Button& getPasteButton() { return buttonPaste; }
    Gtk::Button& getSelectAllButton() { return buttonSelectAll; }
    Gtk::Button& getSaveConversationButton() { return buttonSaveConversation; }
    Gtk::Widget* getMenuTarget() const { return menuTarget; }

private:
    void attach(Gtk::Widget& target);
    void popupAtCursor(Gtk::Widget& target);
    void restoreFocusLater(Gtk::Widget& target, std::function<void()> restore);
    // Gives the focus back to the target once the menu has closed.
    void refocusLater(Gtk::Widget& target);
    void finishEntryPaste(Gtk::Entry& entry, const Glib::RefPtr<Gdk::Clipboard>& clipboard,
                          const Glib::RefPtr<Gio::AsyncResult>& result);

    Gtk::Window& parent;
    Gtk::Popover popover;
    Gtk::Button buttonCut;
    Gtk::Button buttonCopy;
    Gtk::Button buttonPaste;
    Gtk::Button buttonSelectAll;
    Gtk::Button buttonSaveConversation;
    Gtk::Widget* conversationTarget = nullptr;
    Gtk::Widget* menuTarget = nullptr;

    const AppTexts* texts = nullptr;
    std::function<int()> languagePosition;
    sigc::connection clipboardChanged;
};
