#pragma once

#include <gtkmm/label.h>

#include <string>

// Small helpers for the widgets of the settings pages.
namespace settings_widgets {

// A caption label: left-aligned, with a width request (-1 keeps the natural width).
void setCaption(Gtk::Label& label, const std::string& text, int width = -1);

} // namespace settings_widgets
