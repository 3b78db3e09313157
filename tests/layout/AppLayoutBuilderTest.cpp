/*
 * Checks how AppLayoutBuilder fills a Gtk::Box with widgets, separators and spacers, and how the
 * separators and spacers follow the visibility of the widgets around them. childrenOf() reads the
 * direct children of a box and visibleLayout() turns them into one string, which the tests compare
 * with the layout they expect. ThreeGroupToolbar builds a fresh toolbar for the visibility tests;
 * the remaining tests fill their own boxes to check null pointers, width requests, empty groups
 * and the exception for too many widths.
 */
#include "layout/AppLayoutBuilder.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Lists direct children in box order, hidden ones included, so a size check also counts separators
// and spacers that are not showing.
std::vector<Gtk::Widget*> childrenOf(Gtk::Box& box) {
    std::vector<Gtk::Widget*> children;
    for (Gtk::Widget* child = box.get_first_child(); child != nullptr; child = child->get_next_sibling()) {
        children.push_back(child);
    }
    return children;
}

// The toolbar as text: widgets by name, visible separators and spacers by their text, hidden labels left out.
std::string visibleLayout(Gtk::Box& box) {
    std::string layout;
    for (Gtk::Widget* child : childrenOf(box)) {
        // get_visible() reads the widget's own flag, so the layout can be checked without putting
        // the box into a window.
        if (!child->get_visible()) {
            continue;
        }
        if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
            layout += "[" + std::string(label->get_text()) + "]";
        } else {
            // A widget needs a name set beforehand, because GTK otherwise returns its type name
            // here.
            layout += child->get_name();
        }
    }
    return layout;
}

// Three groups of buttons named a1 a2 | b1 b2 | c1, like a real toolbar.
struct ThreeGroupToolbar : testing::Test {
    Gtk::Button a1, a2, b1, b2, c1;
    Gtk::Box toolbar;

    void SetUp() override {
        // The first element spells out std::pair so that the type of the whole list can be
        // deduced; the others are converted to it.
        for (auto [button, name] : {std::pair{&a1, "a1"}, {&a2, "a2"}, {&b1, "b1"}, {&b2, "b2"}, {&c1, "c1"}}) {
            button->set_name(name);
        }
        AppLayoutBuilder::addToToolbar(toolbar, "|", {{&a1, &a2}, {&b1, &b2}, {&c1}});
    }
};

} // namespace

TEST(AppLayoutBuilder, addToBoxAppendsInOrderAndSkipsNull) {
    Gtk::Box box;
    Gtk::Label first("first"), second("second");
    AppLayoutBuilder::addToBox(box, {&first, nullptr, &second, nullptr});
    EXPECT_EQ(childrenOf(box), (std::vector<Gtk::Widget*>{&first, &second}));
}

TEST_F(ThreeGroupToolbar, placesSeparatorsBetweenGroupsAndSpacersInsideGroups) {
    auto children = childrenOf(toolbar);
    // Five buttons, two separators and one spacer each inside the a and b groups make 9; c1 stands
    // alone and needs no spacer.
    ASSERT_EQ(children.size(), 9u);
    EXPECT_EQ(visibleLayout(toolbar), "a1[  ]a2[|]b1[  ]b2[|]c1");
}

TEST_F(ThreeGroupToolbar, separatorsAndSpacersFollowVisibility) {
    struct Case {
        std::vector<Gtk::Button*> hidden;
        std::string layout;
    };
    const std::vector<Case> cases = {
        {{&b1, &b2}, "a1[  ]a2[|]c1"},   // the separator directly before the third group stays
        {{&a1, &a2}, "b1[  ]b2[|]c1"},   // nothing precedes the first visible group
        {{&c1}, "a1[  ]a2[|]b1[  ]b2"},  // nothing follows the last visible group
        {{&a2}, "a1[|]b1[  ]b2[|]c1"},   // a spacer needs two visible neighbours
        {{&a1, &b2, &c1}, "a2[|]b1"},    // one visible widget per group
        {{&a1, &a2, &b1, &b2, &c1}, ""}, // an empty toolbar shows nothing at all
        {{&a1, &a2, &b1, &b2}, "c1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        for (Gtk::Button* button : c.hidden) {
            button->set_visible(false);
        }
        // No main loop turn comes before this check, so separators and spacers have to change
        // within set_visible() itself.
        EXPECT_EQ(visibleLayout(toolbar), c.layout);
        for (Gtk::Button* button : c.hidden) {
            button->set_visible(true);
        }
        // Showing the buttons again has to bring back the full layout, which is also the state the
        // next case starts from.
        EXPECT_EQ(visibleLayout(toolbar), "a1[  ]a2[|]b1[  ]b2[|]c1");
    }
}

TEST(AppLayoutBuilder, widthsGoToTheLastWidgetsOfTheirGroup) {
    Gtk::Box toolbar;
    Gtk::Label caption("caption");
    Gtk::DropDown dropdown;
    Gtk::Button left, right;
    // The second group has one width for two widgets, so 90 goes to right although it is written
    // straight after left. A request of -1 means that no size was set.
    AppLayoutBuilder::addToToolbar(toolbar, "  ", {{&caption, &dropdown, 120}, {&left, 90, &right}});

    int width = 0, height = 0;
    caption.get_size_request(width, height);
    EXPECT_EQ(width, -1);
    dropdown.get_size_request(width, height);
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, -1);
    left.get_size_request(width, height);
    EXPECT_EQ(width, -1);
    right.get_size_request(width, height);
    EXPECT_EQ(width, 90);
}

TEST(AppLayoutBuilder, groupsWithoutWidgetsAddNothing) {
    Gtk::Box toolbar;
    Gtk::Button first, second;
    first.set_name("first");
    second.set_name("second");
    // Only two of the five groups hold a widget, so one separator is enough and the box gets 3
    // children. The width 50 beside a null pointer is dropped without an exception.
    AppLayoutBuilder::addToToolbar(toolbar, "|", {{nullptr, 50}, {&first}, {nullptr}, {}, {&second, nullptr}});
    EXPECT_EQ(childrenOf(toolbar).size(), 3u);
    EXPECT_EQ(visibleLayout(toolbar), "first[|]second");

    Gtk::Box empty;
    AppLayoutBuilder::addToToolbar(empty, "|", {{nullptr, 50}});
    EXPECT_EQ(empty.get_first_child(), nullptr);
}

TEST(AppLayoutBuilder, moreWidthsThanWidgetsThrowsAndKeepsWhatWasAppended) {
    Gtk::Box toolbar;
    Gtk::Button first, second;
    try {
        AppLayoutBuilder::addToToolbar(toolbar, "|", {{&first}, {&second, 10, 20}});
        FAIL() << "expected std::invalid_argument";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "The number of int values cannot be more than the number of widgets");
    }
    // The exception comes after the separator was appended but before second, so the box keeps
    // first and "|".
    auto children = childrenOf(toolbar);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], &first);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(children[1])->get_text(), "|");
}
