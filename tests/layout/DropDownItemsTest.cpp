/*
 * Checks the helper functions that fill a Gtk::DropDown with strings and select or read its items
 * by position or text. itemsOf() reads the strings straight from the model, so the filling is
 * checked without relying on the helpers. One test covers a drop-down without a list, the other a
 * list that is filled, refilled, searched and emptied.
 */
#include "layout/DropDownItems.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

namespace {

// Returns nothing when the model is missing or is no Gtk::StringList, since the cast then gives a
// null pointer and the loop does not start.
std::vector<std::string> itemsOf(const Gtk::DropDown& dropDown) {
    std::vector<std::string> items;
    auto list = std::dynamic_pointer_cast<const Gtk::StringList>(dropDown.get_model());
    for (guint i = 0; list && i < list->get_n_items(); ++i) {
        items.emplace_back(list->get_string(i));
    }
    return items;
}

TEST(DropDownItems, WithoutAListNothingIsSelected) {
    Gtk::DropDown dropDown;
    EXPECT_EQ(dropDownItemCount(dropDown), 0);
    EXPECT_EQ(selectedPosition(dropDown), -1);
    EXPECT_EQ(getSelectedItemText(dropDown), "");
    EXPECT_FALSE(selectItemWithText(dropDown, "a"));
}

TEST(DropDownItems, FillsSelectsAndReadsByPositionAndText) {
    Gtk::DropDown dropDown;
    setDropDownItems(dropDown, {"alloy", "echo", "fable"});
    const auto list = dropDown.get_model();
    setDropDownItems(dropDown, {"1024x1024", "1792x1024"});
    EXPECT_EQ(dropDown.get_model(), list) << "the list object stays";
    EXPECT_EQ(itemsOf(dropDown), (std::vector<std::string>{"1024x1024", "1792x1024"}));
    EXPECT_EQ(dropDownItemCount(dropDown), 2);

    selectPosition(dropDown, 1);
    EXPECT_EQ(selectedPosition(dropDown), 1);
    EXPECT_EQ(getSelectedItemText(dropDown), "1792x1024");

    EXPECT_FALSE(selectItemWithText(dropDown, "1024x1792"));
    EXPECT_EQ(selectedPosition(dropDown), 1) << "no match leaves the selection";
    EXPECT_TRUE(selectItemWithText(dropDown, "1024x1024"));
    EXPECT_EQ(selectedPosition(dropDown), 0);

    // With two items the valid positions are 0 and 1, so 2 is the first one past the end; both
    // values have to clear the selection, not keep the old one.
    for (int outside : {2, -1}) {
        selectPosition(dropDown, outside);
        EXPECT_EQ(selectedPosition(dropDown), -1) << outside;
        EXPECT_EQ(getSelectedItemText(dropDown), "") << outside;
    }
    setDropDownItems(dropDown, {});
    EXPECT_EQ(dropDownItemCount(dropDown), 0);
}

} // namespace
