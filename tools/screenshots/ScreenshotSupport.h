#pragma once

#include "support/TestEnvironment.h"

#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

// Pictures of the window taken from the X screen the way a user sees it, for the README and the metadata.
// Written into $PARLAVOX_SCREENSHOT_DIR (default: the current folder); scripts/screenshots.sh sets it.
namespace parlavox_test {

// As the program asks for it at start-up.
inline void preferDarkTheme() {
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
}

inline void saveWindowScreenshot(const Gtk::Window& window, const std::string& name) {
    iterateFor(std::chrono::milliseconds(300));
    const char* target = g_getenv("PARLAVOX_SCREENSHOT_DIR");
    const std::string path = std::string(target ? target : ".") + "/" + name;
    const std::string command = "import -window root -crop " + std::to_string(window.get_width()) + "x" +
                                std::to_string(window.get_height()) + "+0+0 +repage '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

} // namespace parlavox_test
