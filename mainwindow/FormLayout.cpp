/*
 * Creates and configures widgets for the form's rows and text panes, leaving their placement in
 * the form to the caller.
 */
#include "mainwindow/FormLayout.h"

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

Gtk::Widget* makeSpacer() {
    // Managed, so the container it is added to owns it and callers do not delete it.
    auto* spacer = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    spacer->set_hexpand(true);
    return spacer;
}

void setUpScrolledTextView(Gtk::ScrolledWindow& scrolledWindow, Gtk::TextView& view, bool editable, bool acceptsTab) {
    scrolledWindow.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
    scrolledWindow.set_vexpand(true);
    scrolledWindow.set_has_frame(true);
    scrolledWindow.set_child(view);
    // A word too long for a line breaks between characters.
    view.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    // Text does not touch the frame.
    view.set_left_margin(6);
    view.set_right_margin(6);
    view.set_top_margin(4);
    view.set_bottom_margin(4);
    view.set_editable(editable);
    view.set_accepts_tab(acceptsTab);
}
