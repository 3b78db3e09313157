#pragma once

#include <string>

namespace Gtk {
class Widget;
} // namespace Gtk

// What screen readers say about an input: it is named by the caption beside it, or by a text where it has no
// caption, and described by a label that tells more (such as a message below it).
void labelAccessibly(Gtk::Widget& input, Gtk::Widget& caption);
void setAccessibleLabel(Gtk::Widget& input, const std::string& text);
void describeAccessibly(Gtk::Widget& input, Gtk::Widget& description);
