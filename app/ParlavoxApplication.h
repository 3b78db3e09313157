#pragma once

#include <gtkmm/application.h>

#include <memory>
#include <vector>

class MainWindow;

// The program's application: its start-up choices, the action app.quit, and the main window, made on the first
// activation and brought forward by every later one (a second start of the program activates the first). It owns
// the windows and deletes each once it has left the application (closed), so a window's
// destructor always runs: when it is closed, or at the latest when the application shuts down.
class ParlavoxApplication : public Gtk::Application {
public:
    static constexpr const char* applicationId = "com.parlavox.app";

    // The program's application. Chooses the renderer on the display GTK opens and asks for the dark theme before
    // GTK loads it, so call it before GTK starts.
    static Glib::RefPtr<ParlavoxApplication> create();
    // An application without those start-up choices, for a process that makes them itself or where GTK runs.
    static Glib::RefPtr<ParlavoxApplication> create(const Glib::ustring& id, Gio::Application::Flags flags);

    ~ParlavoxApplication() override;

protected:
    ParlavoxApplication(const Glib::ustring& id, Gio::Application::Flags flags);

    void on_activate() override;
    void on_shutdown() override;

private:
    // Closes every window the way its close button does; the last one gone ends the application.
    void whenQuitActivated();
    void whenWindowRemoved(Gtk::Window* window);
    bool deleteClosedWindows();

    std::vector<std::unique_ptr<MainWindow>> windows;
    // Left the application; deleted from the main loop, outside the signal that reported it.
    std::vector<std::unique_ptr<MainWindow>> closedWindows;
    sigc::connection closedWindowsDeletion;
};
