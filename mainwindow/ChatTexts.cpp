#include "mainwindow/ChatTexts.h"

#include <glibmm/datetime.h>

std::string getCurrentTimestamp() {
    const Glib::DateTime now = Glib::DateTime::create_now_local();
    return now.format("%Y-%m-%d %H:%M:%S").raw() + " " + now.format("%:z").raw();
}

std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
