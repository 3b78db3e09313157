/*
 * Reads whole texts out of text views, giving an empty string where the view or its buffer is
 * missing.
 */
#include "mainwindow/WidgetValues.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

Glib::ustring getTextViewText(const Gtk::TextView& view) {
    auto buffer = view.get_buffer();
    return buffer ? buffer->get_text(true) : Glib::ustring();
}

Glib::ustring getScrolledTextViewText(const Gtk::ScrolledWindow& scrolledWindow) {
    // A missing child casts to null too.
    const auto* view = dynamic_cast<const Gtk::TextView*>(scrolledWindow.get_child());
    return view != nullptr ? getTextViewText(*view) : Glib::ustring();
}
