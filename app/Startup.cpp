#include "app/Startup.h"

#include <gdk/gdk.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtkmm/application.h>
#include <gtkmm/settings.h>

#include <optional>
#include <string>
#include <string_view>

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

namespace {

constexpr const char* configFoldersVariable = "XDG_CONFIG_DIRS";
constexpr std::string_view darkSettings = "[Settings]\ngtk-application-prefer-dark-theme=true\n";

// A folder holding gtk-4.0/settings.ini with the dark-variant request, written once into the user's runtime folder
// (private to the user); empty when it cannot be written.
std::string darkSettingsFolder() {
    const std::string folder = std::string(g_get_user_runtime_dir()) + "/parlavox/gtk-settings";
    const std::string subfolder = folder + "/gtk-4.0";
    const std::string file = subfolder + "/settings.ini";
    g_autofree char* existing = nullptr;
    gsize length = 0;
    if (g_file_get_contents(file.c_str(), &existing, &length, nullptr) &&
        std::string_view(existing, length) == darkSettings) {
        return folder;
    }
    if (g_mkdir_with_parents(subfolder.c_str(), 0700) != 0 ||
        !g_file_set_contents(file.c_str(), darkSettings.data(), static_cast<gssize>(darkSettings.size()), nullptr)) {
        return {};
    }
    return folder;
}

} // namespace

void requestDarkTheme(Gtk::Application& application) {
    std::optional<std::string> usersFolders;
    if (const char* folders = g_getenv(configFoldersVariable)) {
        usersFolders = folders;
    }
    if (const std::string folder = darkSettingsFolder(); !folder.empty()) {
        // Last, so that any settings.ini of the system comes first and ours is read after it; GLib's own default
        // when the variable is unset or empty.
        const std::string system = usersFolders && !usersFolders->empty() ? *usersFolders : "/etc/xdg";
        g_setenv(configFoldersVariable, (system + ":" + folder).c_str(), TRUE);
    }
    application.signal_startup().connect([usersFolders]() {
        // GTK's startup has opened the display; getting the settings creates them (reading the folders) if GTK has
        // not yet done so, before the variable goes back.
        auto settings = Gtk::Settings::get_default();
        if (usersFolders) {
            g_setenv(configFoldersVariable, usersFolders->c_str(), TRUE);
        } else {
            g_unsetenv(configFoldersVariable);
        }
        if (settings && !settings->property_gtk_application_prefer_dark_theme()) {
            settings->property_gtk_application_prefer_dark_theme() = true;
        }
    });
}
