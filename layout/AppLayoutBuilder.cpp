/*
 * Fills GTK boxes from literal lists and keeps toolbar separators and spacers in step with the
 * visibility of the widgets around them. Building a toolbar records its labels and widgets in a
 * shared layout record, which the visibility handlers hold on to. Each change of a widget's
 * visibility works out all labels of that toolbar anew from this record, so no state is carried
 * from one change to the next. The style sheet is separate and applies to the whole display.
 */
#include "layout/AppLayoutBuilder.h"

#include <gdkmm/display.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <sigc++/adaptors/track_obj.h>

#include <stdexcept>

void AppLayoutBuilder::addToBox(Gtk::Box& box, std::initializer_list<Gtk::Widget*> widgets) {
    for (Gtk::Widget* widget : widgets) {
        if (widget != nullptr) {
            box.append(*widget);
        }
    }
}

void AppLayoutBuilder::addToToolbar(Gtk::Box& toolbar, const Glib::ustring& separatorText,
                                    std::initializer_list<ToolbarGroup> groups) {
    // Shared, because the handlers connected below need the record long after this call has
    // returned; the last of them to go frees it.
    auto info = std::make_shared<ToolbarLayoutInfo>();

    for (const ToolbarGroup& group : groups) {
        std::vector<int> widths;
        std::vector<Gtk::Widget*> widgets;
        for (const ToolbarItem& item : group) {
            if (const int* width = std::get_if<int>(&item)) {
                widths.push_back(*width);
            } else if (Gtk::Widget* widget = std::get<Gtk::Widget*>(item)) {
                widgets.push_back(widget);
            }
        }
        // Skipped before anything is recorded, so an empty group leaves no separator and the
        // indexes of groups and separators stay matched. Widths in such a group are dropped
        // without an error.
        if (widgets.empty()) {
            continue;
        }

        if (!info->groups.empty()) {
            auto* separator = Gtk::make_managed<Gtk::Label>(separatorText, false);
            toolbar.append(*separator);
            info->separators.push_back(separator);
        }

        if (widths.size() > widgets.size()) {
            throw std::invalid_argument("The number of int values cannot be more than the number of widgets");
        }
        // Widths belong to the last widgets of the group: a caption followed by its control takes one width.
        const std::size_t firstSized = widgets.size() - widths.size();
        // With three widgets and the widths 80 and 120, the first sized index is 1: the second
        // widget gets 80, the third 120. The -1 leaves the height to the widget.
        for (std::size_t i = 0; i < widths.size(); ++i) {
            widgets[firstSized + i]->set_size_request(widths[i], -1);
        }

        std::vector<Gtk::Label*> spacers;
        toolbar.append(*widgets.front());
        for (std::size_t i = 1; i < widgets.size(); ++i) {
            auto* spacer = Gtk::make_managed<Gtk::Label>("  ", false);
            toolbar.append(*spacer);
            spacers.push_back(spacer);
            toolbar.append(*widgets[i]);
        }

        info->groups.push_back(std::move(widgets));
        info->groupSpacers.push_back(std::move(spacers));
    }

    if (info->groups.empty()) {
        return;
    }
    for (const auto& group : info->groups) {
        for (Gtk::Widget* widget : group) {
            // Tracking the toolbar drops the handler once the toolbar (and with it every label) is gone.
            widget->property_visible().signal_changed().connect(
                sigc::track_obj([info]() { updateToolbarSeparators(*info); }, toolbar));
        }
    }
    // Widgets may already be hidden when they are added, and no change signal tells of that.
    updateToolbarSeparators(*info);
}

void AppLayoutBuilder::updateToolbarSeparators(const ToolbarLayoutInfo& info) {
    std::vector<bool> groupVisible;
    groupVisible.reserve(info.groups.size());
    for (const auto& group : info.groups) {
        bool visible = false;
        for (const Gtk::Widget* widget : group) {
            // This is the widget's own flag, not whether it is on screen, so the result is right
            // before the window is shown too.
            visible = visible || widget->get_visible();
        }
        groupVisible.push_back(visible);
    }

    // All labels are hidden first; the loop below then only has to show the ones needed.
    for (Gtk::Label* separator : info.separators) {
        separator->set_visible(false);
    }
    for (const auto& spacers : info.groupSpacers) {
        for (Gtk::Label* spacer : spacers) {
            spacer->set_visible(false);
        }
    }

    bool earlierVisible = false;
    for (std::size_t i = 0; i < info.groups.size(); ++i) {
        if (!groupVisible[i]) {
            continue;
        }
        if (earlierVisible) {
            // Separator i - 1 stands just before group i. With the second of three groups hidden,
            // the third shows separator 1 while separator 0 stays hidden, so one separator is left
            // between the two visible groups.
            info.separators[i - 1]->set_visible(true);
        }
        const auto& widgets = info.groups[i];
        const auto& spacers = info.groupSpacers[i];
        for (std::size_t j = 0; j < spacers.size(); ++j) {
            spacers[j]->set_visible(widgets[j]->get_visible() && widgets[j + 1]->get_visible());
        }
        earlierVisible = true;
    }
}

void AppLayoutBuilder::addApplicationStyleSheet() {
    static bool added = false;
    auto display = Gdk::Display::get_default();
    // Without a display nothing is marked as added, so a later call can still add the style.
    if (added || !display) {
        return;
    }
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data("textview, button, label, dropdown, checkbutton, entry { font-size: 11pt; }");
    Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    added = true;
}
