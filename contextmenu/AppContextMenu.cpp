#include "contextmenu/AppContextMenu.h"

#include "text/AppTexts.h"

AppContextMenu::AppContextMenu(Gtk::Window& parent) : parent(parent) {
    makeContextMenu();
}

AppContextMenu::~AppContextMenu() {
    if (popover.get_parent() != nullptr) {
        popover.unparent();
    }
}

void AppContextMenu::makeContextMenu() {}
void AppContextMenu::applyContextMenu(Gtk::TextView&) {}
void AppContextMenu::applyContextMenu(Gtk::Entry&) {}
void AppContextMenu::setMenuTexts(const Glib::ustring&, const Glib::ustring&, const Glib::ustring&,
                                  const Glib::ustring&) {}
void AppContextMenu::setTextSource(const AppTexts& source, std::function<int()> position) {
    texts = &source;
    languagePosition = std::move(position);
}
void AppContextMenu::applyMenuLanguage(int) {}
void AppContextMenu::updateMenuSensitivity() {}
void AppContextMenu::popupAt(Gtk::Widget&, double, double) {}
void AppContextMenu::cutToClipboard() {}
void AppContextMenu::copyToClipboard() {}
void AppContextMenu::pasteFromClipboard() {}
void AppContextMenu::selectAll() {}
void AppContextMenu::attach(Gtk::Widget&) {}
void AppContextMenu::popupAtCursor(Gtk::Widget&) {}
void AppContextMenu::restoreFocusLater(std::function<void()>) {}
void AppContextMenu::finishEntryPaste(Gtk::Entry&, const Glib::RefPtr<Gio::AsyncResult>&) {}
