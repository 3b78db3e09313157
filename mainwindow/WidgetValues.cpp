#include "mainwindow/WidgetValues.h"

#include <gtkmm/dropdown.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/textview.h>

Glib::ustring getTextViewText(const Gtk::TextView& view) {
    auto buffer = view.get_buffer();
    return buffer ? buffer->get_text(true) : Glib::ustring();
}

Glib::ustring getScrolledTextViewText(const Gtk::ScrolledWindow& scrolledWindow) {
    const auto* view = dynamic_cast<const Gtk::TextView*>(scrolledWindow.get_child());
    return view != nullptr ? getTextViewText(*view) : Glib::ustring();
}

Glib::ustring getSelectedItemText(const Gtk::DropDown& dropDown) {
    auto list = std::dynamic_pointer_cast<const Gtk::StringList>(dropDown.get_model());
    const guint position = dropDown.get_selected();
    if (!list || position == GTK_INVALID_LIST_POSITION || position >= list->get_n_items()) {
        return {};
    }
    return list->get_string(position);
}

bool selectItemWithText(Gtk::DropDown& dropDown, const Glib::ustring& text) {
    auto list = std::dynamic_pointer_cast<const Gtk::StringList>(dropDown.get_model());
    if (!list) {
        return false;
    }
    for (guint i = 0; i < list->get_n_items(); ++i) {
        if (list->get_string(i) == text) {
            dropDown.set_selected(i);
            return true;
        }
    }
    return false;
}
