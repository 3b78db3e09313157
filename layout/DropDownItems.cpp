/*
 * Keeps drop-down items in a Gtk::StringList and turns GTK's unsigned positions, with their
 * invalid marker, into ints where -1 is no selection. The other functions reach the list through
 * stringListOf, so a drop-down with no model or another kind of model counts as having no items.
 * Only setDropDownItems puts a model in place.
 */
#include "layout/DropDownItems.h"

#include <gtkmm/dropdown.h>
#include <gtkmm/stringlist.h>

namespace {

Glib::RefPtr<Gtk::StringList> stringListOf(const Gtk::DropDown& dropDown) {
    return std::dynamic_pointer_cast<Gtk::StringList>(const_cast<Gtk::DropDown&>(dropDown).get_model());
}

} // namespace

void setDropDownItems(Gtk::DropDown& dropDown, const std::vector<std::string>& items) {
    std::vector<Glib::ustring> texts(items.begin(), items.end());
    auto list = stringListOf(dropDown);
    if (!list) {
        // Also taken when the model is of another kind: it is replaced, not filled.
        dropDown.set_model(Gtk::StringList::create(texts));
        return;
    }
    // The same items again (a refresh that changed nothing): replacing them would rebuild the list's rows.
    bool same = list->get_n_items() == texts.size();
    // Different counts leave same false from the start, so no string is read past the end of the
    // list.
    for (guint i = 0; same && i < texts.size(); ++i) {
        same = list->get_string(i) == texts[i];
    }
    if (!same) {
        list->splice(0, list->get_n_items(), texts);
    }
}

int dropDownItemCount(const Gtk::DropDown& dropDown) {
    auto list = stringListOf(dropDown);
    return list ? static_cast<int>(list->get_n_items()) : 0;
}

int selectedPosition(const Gtk::DropDown& dropDown) {
    const guint selected = dropDown.get_selected();
    // Without a string list the count is 0, so even a valid GTK selection reads as -1.
    if (selected == GTK_INVALID_LIST_POSITION || static_cast<int>(selected) >= dropDownItemCount(dropDown)) {
        return -1;
    }
    return static_cast<int>(selected);
}

void selectPosition(Gtk::DropDown& dropDown, int position) {
    if (position < 0 || position >= dropDownItemCount(dropDown)) {
        dropDown.set_selected(GTK_INVALID_LIST_POSITION);
        return;
    }
    dropDown.set_selected(static_cast<guint>(position));
}

Glib::ustring getSelectedItemText(const Gtk::DropDown& dropDown) {
    const int position = selectedPosition(dropDown);
    auto list = stringListOf(dropDown);
    return position < 0 || !list ? Glib::ustring() : list->get_string(static_cast<guint>(position));
}

bool selectItemWithText(Gtk::DropDown& dropDown, const Glib::ustring& text) {
    auto list = stringListOf(dropDown);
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
