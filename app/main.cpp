#include "app/Startup.h"

#include <gtkmm/application.h>
#include <gtkmm/settings.h>

namespace {

// The program always asks for the dark variant of the theme.
bool preferDarkTheme() {
    auto settings = Gtk::Settings::get_default();
    if (!settings) {
        return false;
    }
    settings->property_gtk_application_prefer_dark_theme() = true;
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    auto application = Gtk::Application::create("com.parlavox.app");
    chooseRendererAtStartup(*application);
    if (!preferDarkTheme()) {
        // GTK opens its display only when the application starts up.
        application->signal_startup().connect([]() { preferDarkTheme(); });
    }
    application->signal_activate().connect([application]() { on_activate(application); });
    return application->run(argc, argv);
}
