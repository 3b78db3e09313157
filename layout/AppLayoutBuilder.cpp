#include "layout/AppLayoutBuilder.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

void AppLayoutBuilder::addToBox(Gtk::Box&, std::initializer_list<Gtk::Widget*>) {}

void AppLayoutBuilder::addToToolbar(Gtk::Box&, const Glib::ustring&, std::initializer_list<ToolbarGroup>) {}

void AppLayoutBuilder::updateToolbarSeparators(const ToolbarLayoutInfo&) {}
