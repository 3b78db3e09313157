#pragma once

#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

// Small helpers for the widgets of the settings pages.
namespace settings_widgets {

// Replaces every item of a drop-down that shows plain texts (creating its list the first time).
void setDropDownItems(Gtk::DropDown& dropdown, const std::vector<std::string>& items);

// The number of items of such a drop-down.
int dropDownItemCount(const Gtk::DropDown& dropdown);

// The selected position, or -1 when nothing is selected.
int selectedPosition(const Gtk::DropDown& dropdown);

// Selects a position; a position outside the list selects nothing.
void selectPosition(Gtk::DropDown& dropdown, int position);

// The text of the selected item, or "" when nothing is selected.
std::string selectedText(const Gtk::DropDown& dropdown);

// A caption label: left-aligned, with a width request (-1 keeps the natural width).
void setCaption(Gtk::Label& label, const std::string& text, int width = -1);

// What screen readers say: an input is named by the caption beside it, or by a text where it has no caption, and
// described by a label that tells more (such as a message below it).
void labelAccessibly(Gtk::Widget& input, Gtk::Widget& caption);
void setAccessibleLabel(Gtk::Widget& input, const std::string& text);
void describeAccessibly(Gtk::Widget& input, Gtk::Widget& description);

} // namespace settings_widgets
