#pragma once

namespace Gtk {
class ScrolledWindow;
class TextView;
class Widget;
} // namespace Gtk

// The pieces the rows and text panes of the main window's form are made of, for the window and its areas alike.

// An expanding, empty box (managed) that pushes the widgets after it to the end of a row.
Gtk::Widget* makeSpacer();

// A text pane: the view wraps at words, keeps its text off the frame and scrolls both ways in its expanding,
// framed scrolled window. Without acceptsTab, Tab moves the focus on.
void setUpScrolledTextView(Gtk::ScrolledWindow& scrolledWindow, Gtk::TextView& view, bool editable, bool acceptsTab);
