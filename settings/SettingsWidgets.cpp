#include "settings/SettingsWidgets.h"

#include <gtkmm/stringlist.h>

#include <gtk/gtk.h>

namespace settings_widgets {

namespace {

Glib::RefPtr<Gtk::StringList> stringListOf(const Gtk::DropDown& dropdown) {
    return std::dynamic_pointer_cast<Gtk::StringList>(const_cast<Gtk::DropDown&>(dropdown).get_model());
}

} // namespace

void setDropDownItems(Gtk::DropDown& dropdown, const std::vector<std::string>& items) {
    std::vector<Glib::ustring> texts(items.begin(), items.end());
    auto list = stringListOf(dropdown);
    if (!list) {
        dropdown.set_model(Gtk::StringList::create(texts));
        return;
    }
    list->splice(0, list->get_n_items(), texts);
}

int dropDownItemCount(const Gtk::DropDown& dropdown) {
    auto list = stringListOf(dropdown);
    return list ? static_cast<int>(list->get_n_items()) : 0;
}

int selectedPosition(const Gtk::DropDown& dropdown) {
    const guint selected = dropdown.get_selected();
    if (selected == GTK_INVALID_LIST_POSITION || static_cast<int>(selected) >= dropDownItemCount(dropdown))
        return -1;
    return static_cast<int>(selected);
}

void selectPosition(Gtk::DropDown& dropdown, int position) {
    if (position < 0 || position >= dropDownItemCount(dropdown)) {
        dropdown.set_selected(GTK_INVALID_LIST_POSITION);
        return;
    }
    dropdown.set_selected(static_cast<guint>(position));
}

std::string selectedText(const Gtk::DropDown& dropdown) {
    const int position = selectedPosition(dropdown);
    auto list = stringListOf(dropdown);
    return position < 0 || !list ? std::string() : std::string(list->get_string(static_cast<guint>(position)));
}

void setCaption(Gtk::Label& label, const std::string& text, int width) {
    label.set_text(text);
    label.set_xalign(0.0f);
    label.set_size_request(width, -1);
}

void labelAccessibly(Gtk::Widget& input, Gtk::Widget& caption) {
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

} // namespace settings_widgets
