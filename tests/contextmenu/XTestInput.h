#pragma once

#include <gtkmm/window.h>

// Real pointer and key events through the X server's XTEST extension. The Xlib calls are looked up at run time,
// so the build needs no XTEST headers; available() is false without an X display or libXtst.
class XTestInput {
public:
    XTestInput();

    bool available() const { return ready; }

    // A secondary-button click at a point in the window's own coordinates.
    void rightClick(Gtk::Window& window, double x, double y);
    void pressShiftF10();

private:
    bool ready = false;
};
