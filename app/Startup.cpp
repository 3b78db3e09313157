#include "app/Startup.h"

#include "mainwindow/MainWindow.h"

#include <gdk/gdk.h>
#include <gtkmm/application.h>

bool openGLUnavailable() {
    GdkDisplay* display = gdk_display_get_default();
    return display == nullptr || !gdk_display_prepare_gl(display, nullptr);
}

void chooseRenderer() {
    // A renderer the user asked for stays, whatever the probe says.
    if (const char* chosen = g_getenv("GSK_RENDERER"); chosen != nullptr && *chosen != '\0') {
        return;
    }
    if (openGLUnavailable()) {
        g_setenv("GSK_RENDERER", "cairo", TRUE);
    }
}

void chooseRendererAtStartup(Gtk::Application& application) {
    // GTK's own startup handler, which opens the display, runs before this one; GTK reads the variable when it
    // makes the renderer of the first window, at activation.
    application.signal_startup().connect([]() { chooseRenderer(); });
}

void on_activate(const std::shared_ptr<Gtk::Application>& application) {
    Gtk::Window::set_default_icon_name("com.parlavox.app");
    // Lives until the process ends; workers reach it only through its result queue, which closes with it.
    auto* window = new MainWindow();
    application->add_window(*window);
    window->signalWindowReady.connect([window]() { window->present(); });
    window->refreshAfterConstruction();
}
