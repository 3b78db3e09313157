#include "app/Startup.h"

#include "mainwindow/MainWindow.h"

#include <gdk/gdk.h>
#include <gtkmm/application.h>

bool openGLUnavailable() {
    GdkDisplay* display = gdk_display_get_default();
    return display == nullptr || !gdk_display_prepare_gl(display, nullptr);
}

void forceCairoWithoutOpenGL() {
    if (openGLUnavailable()) {
        g_setenv("GSK_RENDERER", "cairo", TRUE);
    }
}

void on_activate(const std::shared_ptr<Gtk::Application>& application) {
    Gtk::Window::set_default_icon_name("com.parlavox.app");
    // Lives until the process ends; workers reach it only through its result queue, which closes with it.
    auto* window = new MainWindow();
    application->add_window(*window);
    window->signalWindowReady.connect([window]() { window->present(); });
    window->refreshAfterConstruction();
}
