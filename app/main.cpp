#include "app/Startup.h"

#include <gtkmm/application.h>

int main(int argc, char* argv[]) {
    auto application = Gtk::Application::create("com.parlavox.app");
    chooseRendererAtStartup(*application);
    // The program always asks for the dark variant of the theme.
    requestDarkTheme(*application);
    application->signal_activate().connect([application]() { on_activate(application); });
    return application->run(argc, argv);
}
