#pragma once

#include <glibmm/ustring.h>

namespace Gtk {
class ScrolledWindow;
class TextView;
} // namespace Gtk

// The whole text of a text view, hidden characters included.
Glib::ustring getTextViewText(const Gtk::TextView& view);

// The whole text of the text view inside a scrolled window; "" when it holds no text view.
Glib::ustring getScrolledTextViewText(const Gtk::ScrolledWindow& scrolledWindow);
