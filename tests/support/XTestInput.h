#pragma once

#include <gtkmm/window.h>

#include <initializer_list>

// Real pointer and key events through the X server's XTEST extension. The Xlib calls are looked up at run time,
// so the build needs no XTEST headers; available() is false without an X display or libXtst.
class XTestInput {
public:
    XTestInput();

    bool available() const { return ready; }

    // A secondary-button click at a point in the window's own coordinates.
    void rightClick(Gtk::Window& window, double x, double y);
    void pressShiftF10();
    // Presses the keys in order and releases them in reverse, e.g. {GDK_KEY_Control_L, GDK_KEY_Return}
    // (GDK key values are X keysyms). The key events go to the window that has the keyboard focus.
    void pressKeys(std::initializer_list<unsigned long> keysyms);

private:
    bool ready = false;
};
