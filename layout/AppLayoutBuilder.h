#pragma once

#include <glibmm/ustring.h>

#include <initializer_list>
#include <memory>
#include <variant>
#include <vector>

namespace Gtk {
class Box;
class Label;
class Widget;
} // namespace Gtk

// What one toolbar built by AppLayoutBuilder::addToToolbar looks like, kept so that its separators and spacers
// can follow the visibility of its widgets. The labels are owned by the toolbar box, the widgets by the caller.
struct ToolbarLayoutInfo {
    // The separator placed before each group after the first (one fewer than groups).
    std::vector<Gtk::Label*> separators;
    // The widgets of each non-empty group, in order.
    std::vector<std::vector<Gtk::Widget*>> groups;
    // For each group, the spacers between its consecutive widgets (n widgets, n - 1 spacers).
    std::vector<std::vector<Gtk::Label*>> groupSpacers;
};

// Fills boxes from short literal lists, so windows can describe their rows and toolbars as data.
class AppLayoutBuilder {
public:
    // A toolbar item: a widget (null is ignored) or a width request in pixels for the group's last widgets.
    using ToolbarItem = std::variant<Gtk::Widget*, int>;
    using ToolbarGroup = std::initializer_list<ToolbarItem>;

    AppLayoutBuilder() = delete;

    // Appends every non-null widget, in list order.
    static void addToBox(Gtk::Box& box, std::initializer_list<Gtk::Widget*> widgets);

    // Appends the groups with a separator label (separatorText) between groups and a two-blank spacer label
    // between the widgets of a group; k widths in a group go to its last k widgets, in order. From then on the
    // separators and spacers are shown and hidden to match the visibility of the widgets. Groups without a widget
    // are skipped. Throws std::invalid_argument when a group has more widths than widgets.
    static void addToToolbar(Gtk::Box& toolbar, const Glib::ustring& separatorText,
                             std::initializer_list<ToolbarGroup> groups);

    // Shows exactly one separator between two visible groups and a spacer only between two visible neighbours.
    static void updateToolbarSeparators(const ToolbarLayoutInfo& info);

    // One 11-point style for the text widgets of every window of the program, added once per process.
    static void addApplicationStyleSheet();
};
