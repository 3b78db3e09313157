// Real clicks and keys: our menu, and only ours, opens on a right click and on Shift+F10.
#include "contextmenu/AppContextMenu.h"
#include "support/XTestInput.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>

using parlavox_test::iterateFor;
using parlavox_test::iterateUntil;

namespace {

struct RealEvents : testing::Test {
    XTestInput input;
    Gtk::Window window;
    Gtk::Box box{Gtk::Orientation::VERTICAL};
    Gtk::TextView view;
    Gtk::Entry entry;
    // Optional so that it can be built once the widgets are in the window and dropped before the
    // window goes.
    std::optional<AppContextMenu> menu;

    void SetUp() override {
        // Skipping leaves SetUp and the test body is not run, but TearDown still is; resetting the
        // empty menu there does nothing.
        if (!input.available()) {
            GTEST_SKIP() << "needs an X display with the XTEST extension (libXtst.so.6)";
        }
        view.set_size_request(300, 200);
        view.get_buffer()->set_text("some text in the view");
        entry.set_text("80");
        box.append(view);
        box.append(entry);
        window.set_child(box);
        menu.emplace(window);
        menu->setMenuTexts("Cut", "Copy", "Paste", "Select All");
        menu->applyContextMenu(view);
        menu->applyContextMenu(entry);
        window.present();
        // Real pointer events land by position on the screen, so the window must be mapped and the
        // entry must have been given its size first.
        ASSERT_TRUE(iterateUntil([this] { return window.get_mapped() && entry.get_width() > 0; }));
        iterateFor(std::chrono::milliseconds(200)); // let the window settle on the screen
    }
    void TearDown() override {
        // The menu was built on the window, so it goes first.
        menu.reset();
        window.destroy();
        iterateFor(std::chrono::milliseconds(20));
    }

    void rightClick(Gtk::Widget& widget, double x, double y) {
        double windowX = 0, windowY = 0;
        // The point is relative to the widget, while the input helper takes window coordinates. A
        // failed assertion only leaves this helper, not the calling test.
        ASSERT_TRUE(widget.translate_coordinates(window, x, y, windowX, windowY));
        input.rightClick(window, windowX, windowY);
    }

    // Whether a popover of GTK's own (not ours) is showing somewhere inside the widget.
    bool builtInMenuShowing(Gtk::Widget& widget) {
        // Searches the whole tree below the widget, as a built-in popover may hang on an inner
        // child.
        for (Gtk::Widget* child = widget.get_first_child(); child != nullptr; child = child->get_next_sibling()) {
            if ((dynamic_cast<Gtk::Popover*>(child) != nullptr && child->get_visible()) || builtInMenuShowing(*child)) {
                return true;
            }
        }
        return false;
    }
};

} // namespace

TEST_F(RealEvents, rightClickOpensOurMenuInsteadOfGtks) {
    for (Gtk::Widget* target : {static_cast<Gtk::Widget*>(&view), static_cast<Gtk::Widget*>(&entry)}) {
        SCOPED_TRACE(G_OBJECT_TYPE_NAME(target->gobj()));
        rightClick(*target, 10, 5);
        // One popover serves both fields, so being visible is not enough; the target must match
        // too.
        ASSERT_TRUE(iterateUntil([&] { return menu->getPopover().get_visible() && menu->getMenuTarget() == target; }));
        // Gives a built-in menu time to appear; checked at once, its absence would prove little.
        iterateFor(std::chrono::milliseconds(100));
        EXPECT_FALSE(builtInMenuShowing(*target));
        // Closed before the next round, which must see the menu open anew.
        menu->getPopover().popdown();
        iterateFor(std::chrono::milliseconds(50));
    }
}

TEST_F(RealEvents, shiftF10OpensOurMenuForTheFocusedField) {
    // A key press goes to the focused widget, so the focus decides the menu's target here.
    view.grab_focus();
    iterateFor(std::chrono::milliseconds(50));
    input.pressShiftF10();
    ASSERT_TRUE(iterateUntil([&] { return menu->getPopover().get_visible() && menu->getMenuTarget() == &view; }));
    iterateFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(builtInMenuShowing(view));
}
