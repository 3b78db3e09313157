#pragma once

#include <glibmm/ustring.h>

namespace Gtk {
class DropDown;
class ScrolledWindow;
class TextView;
} // namespace Gtk

// The whole text of a text view, hidden characters included.
Glib::ustring getTextViewText(const Gtk::TextView& view);

// The whole text of the text view inside a scrolled window; "" when it holds no text view.
Glib::ustring getScrolledTextViewText(const Gtk::ScrolledWindow& scrolledWindow);

// The text of the selected item when the drop-down shows a Gtk::StringList; "" otherwise (no model,
// another model type, nothing selected).
Glib::ustring getSelectedItemText(const Gtk::DropDown& dropDown);

// Selects the first item of a string-list drop-down whose text equals the given one; false (and the
// selection unchanged) when there is none.
bool selectItemWithText(Gtk::DropDown& dropDown, const Glib::ustring& text);
