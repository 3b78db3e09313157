/*
 * Sends synthetic mouse and key events through X functions that are looked up at run time. The
 * constructor stores six function pointers and GDK's own X connection in one file-wide table, and
 * sets the ready flag when all six were found. Each sender returns at once without that flag,
 * otherwise queues its events on that connection and flushes at the end.
 */
#include "support/XTestInput.h"

#include <gdk/x11/gdkx.h>

#include <dlfcn.h>

#include <iterator>

namespace {

using TranslateFn = int (*)(Display*, Window, Window, int, int, int*, int*, Window*);
using FlushFn = int (*)(Display*);
using KeysymToKeycodeFn = KeyCode (*)(Display*, KeySym);
using MotionFn = int (*)(Display*, int, int, int, unsigned long);
using ButtonFn = int (*)(Display*, unsigned int, int, unsigned long);
using KeyFn = int (*)(Display*, unsigned int, int, unsigned long);

struct Calls {
    TranslateFn translate = nullptr;
    FlushFn flush = nullptr;
    KeysymToKeycodeFn keycode = nullptr;
    MotionFn motion = nullptr;
    ButtonFn button = nullptr;
    KeyFn key = nullptr;
    Display* display = nullptr;
};

// Shared by all XTestInput objects, while the ready flag belongs to each object.
Calls calls;

// A library that failed to load gives null here, so the constructor needs no separate check after
// dlopen.
template <typename Fn> Fn lookup(void* library, const char* name) {
    return library == nullptr ? nullptr : reinterpret_cast<Fn>(dlsym(library, name));
}

} // namespace

XTestInput::XTestInput() {
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    if (gdkDisplay == nullptr || !GDK_IS_X11_DISPLAY(gdkDisplay)) {
        return;
    }
    // The handles are not closed, because the stored function pointers are only valid while the
    // libraries stay loaded.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    calls.translate = lookup<TranslateFn>(x11, "XTranslateCoordinates");
    calls.flush = lookup<FlushFn>(x11, "XFlush");
    calls.keycode = lookup<KeysymToKeycodeFn>(x11, "XKeysymToKeycode");
    calls.motion = lookup<MotionFn>(xtst, "XTestFakeMotionEvent");
    calls.button = lookup<ButtonFn>(xtst, "XTestFakeButtonEvent");
    calls.key = lookup<KeyFn>(xtst, "XTestFakeKeyEvent");
    calls.display = gdk_x11_display_get_xdisplay(gdkDisplay);
    ready = calls.translate && calls.flush && calls.keycode && calls.motion && calls.button && calls.key;
}

// The window must already have its surface, which is dereferenced to get the X window id.
void XTestInput::rightClick(Gtk::Window& window, double x, double y) {
    if (!ready) {
        return;
    }
    double surfaceX = 0;
    double surfaceY = 0;
    // The transform is the offset of the widget's origin inside the surface: with x 10 and an
    // offset of 14, the X window is asked about 24.
    window.get_surface_transform(surfaceX, surfaceY);
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    calls.translate(calls.display, gdk_x11_surface_get_xid(window.get_surface()->gobj()),
                    DefaultRootWindow(calls.display), static_cast<int>(x + surfaceX), static_cast<int>(y + surfaceY),
                    &rootX, &rootY, &child);
    // Screen -1 means the screen the pointer is on; the last 0 asks for no delay.
    calls.motion(calls.display, -1, rootX, rootY, 0);
    calls.button(calls.display, 3, True, 0);
    calls.button(calls.display, 3, False, 0);
    calls.flush(calls.display);
}

void XTestInput::pressShiftF10() {
    pressKeys({XK_Shift_L, XK_F10});
}

void XTestInput::pressKeys(std::initializer_list<unsigned long> keysyms) {
    if (!ready) {
        return;
    }
    for (const unsigned long keysym : keysyms) {
        calls.key(calls.display, calls.keycode(calls.display, keysym), True, 0);
    }
    // Shift and F10 go down in that order, then F10 comes up before Shift, so the modifier is held
    // for the whole stroke.
    for (auto keysym = std::rbegin(keysyms); keysym != std::rend(keysyms); ++keysym) {
        calls.key(calls.display, calls.keycode(calls.display, *keysym), False, 0);
    }
    calls.flush(calls.display);
}
