/*
 * Gives inputs their accessible names and descriptions through GTK's C interface, as relations to
 * other widgets or as a plain text.
 */
#include "layout/AccessibleNames.h"

#include <gtkmm/widget.h>

#include <gtk/gtk.h>

void labelAccessibly(Gtk::Widget& input, Gtk::Widget& caption) {
    // The null ends the list of related widgets, the -1 the list of relations; the variadic call
    // needs both.
    gtk_accessible_update_relation(GTK_ACCESSIBLE(input.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY, caption.gobj(),
                                   nullptr, -1);
}

void setAccessibleLabel(Gtk::Widget& input, const std::string& text) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(input.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str(), -1);
}

void describeAccessibly(Gtk::Widget& input, Gtk::Widget& description) {
    gtk_accessible_update_relation(GTK_ACCESSIBLE(input.gobj()), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY,
                                   description.gobj(), nullptr, -1);
}
