/*
 * Keeps the main window alive from the first activation until it has left the application. A
 * closed window moves from one list to a second, and an idle callback empties that second list on
 * a later turn of the main loop. Shutdown cancels a pending callback and destroys what either list
 * still holds.
 */
#include "app/ParlavoxApplication.h"

#include "app/Startup.h"
#include "mainwindow/MainWindow.h"

#include <glibmm/main.h>

#include <algorithm>

Glib::RefPtr<ParlavoxApplication> ParlavoxApplication::create() {
    auto application = create(applicationId, Gio::Application::Flags::DEFAULT_FLAGS);
    chooseRendererAtStartup(*application);
    // The program always asks for the dark variant of the theme.
    requestDarkTheme(*application);
    return application;
}

Glib::RefPtr<ParlavoxApplication> ParlavoxApplication::create(const Glib::ustring& id, Gio::Application::Flags flags) {
    return Glib::make_refptr_for_instance<ParlavoxApplication>(new ParlavoxApplication(id, flags));
}

ParlavoxApplication::ParlavoxApplication(const Glib::ustring& id, Gio::Application::Flags flags)
    : Gtk::Application(id, flags) {
    add_action("quit", sigc::mem_fun(*this, &ParlavoxApplication::whenQuitActivated));
    signal_window_removed().connect(sigc::mem_fun(*this, &ParlavoxApplication::whenWindowRemoved));
}

ParlavoxApplication::~ParlavoxApplication() {
    closedWindowsDeletion.disconnect();
}

void ParlavoxApplication::on_activate() {
    // One window per user: another start brings it forward, and the kept conversations are opened once.
    if (!windows.empty()) {
        windows.front()->present();
        return;
    }
    Gtk::Window::set_default_icon_name("com.parlavox.app");
    auto window = std::make_unique<MainWindow>();
    MainWindow& shown = *window;
    windows.push_back(std::move(window));
    add_window(shown);
    // Connected before the refresh, so that a ready signal sent during refreshAfterConstruction
    // still presents the window.
    shown.signalWindowReady.connect([&shown]() { shown.present(); });
    shown.refreshAfterConstruction();
}

void ParlavoxApplication::on_shutdown() {
    // Windows still open (the application was told to quit) go now, while GTK still runs.
    closedWindowsDeletion.disconnect();
    closedWindows.clear();
    windows.clear();
    Gtk::Application::on_shutdown();
}

void ParlavoxApplication::whenQuitActivated() {
    // get_windows() returns a vector of its own, so windows leaving the application as they close
    // do not disturb the loop.
    for (Gtk::Window* window : get_windows()) {
        window->close();
    }
}

void ParlavoxApplication::whenWindowRemoved(Gtk::Window* window) {
    const auto owned = std::find_if(windows.begin(), windows.end(),
                                    [window](const std::unique_ptr<MainWindow>& held) { return held.get() == window; });
    if (owned == windows.end()) {
        return;
    }
    // Ownership moves out before the erase; erasing the owning pointer itself would destroy the
    // window inside the signal.
    closedWindows.push_back(std::move(*owned));
    windows.erase(owned);
    // Windows closed before the callback has run share it: two in a row are deleted in one turn.
    if (!closedWindowsDeletion.connected()) {
        closedWindowsDeletion =
            Glib::signal_idle().connect(sigc::mem_fun(*this, &ParlavoxApplication::deleteClosedWindows));
    }
}

bool ParlavoxApplication::deleteClosedWindows() {
    closedWindows.clear();
    // Returning false removes the idle source, so the next window to close connects a new one.
    return false;
}
