#pragma once

#include <glibmm/ustring.h>

#include <string>
#include <vector>

namespace Gtk {
class DropDown;
} // namespace Gtk

// The drop-downs of the program show plain texts from a Gtk::StringList. Positions are list positions; -1 stands
// for no selection.

// Replaces every item, creating the list the first time. The list object stays, and GTK carries the selection
// over to the new items as it does for any replaced range: select explicitly where the position matters.
void setDropDownItems(Gtk::DropDown& dropDown, const std::vector<std::string>& items);

// The number of items (0 without a string list).
int dropDownItemCount(const Gtk::DropDown& dropDown);

// The selected position, or -1 when nothing is selected.
int selectedPosition(const Gtk::DropDown& dropDown);

// Selects a position; a position outside the list selects nothing.
void selectPosition(Gtk::DropDown& dropDown, int position);

// The text of the selected item; "" when nothing is selected or the drop-down has no string list.
Glib::ustring getSelectedItemText(const Gtk::DropDown& dropDown);

// Selects the first item whose text equals the given one; false (and the selection unchanged) when there is none.
bool selectItemWithText(Gtk::DropDown& dropDown, const Glib::ustring& text);
