/*
 * Gives tests temporary folders, simple file access and a way to run the GLib main loop for a
 * bounded time. Cleaning up ignores errors, while failing to create a folder throws. The two loop
 * functions poll the default main context without blocking, so they must run on a thread that may
 * iterate it.
 */
#include "support/TestEnvironment.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace parlavox_test {

std::string makeTempFolder(const std::string& prefix) {
    g_autoptr(GError) error = nullptr;
    // g_dir_make_tmp replaces the six X characters with a unique suffix and creates the folder
    // under the system's temporary folder.
    g_autofree gchar* path = g_dir_make_tmp((prefix + "XXXXXX").c_str(), &error);
    if (path == nullptr) {
        throw std::runtime_error(std::string("cannot make a temporary folder: ") +
                                 (error ? error->message : "unknown error"));
    }
    return path;
}

void removeTree(const std::string& path) {
    if (path.empty()) {
        return;
    }
    std::error_code ignored;
    // Without owner rights the folder could not be listed or emptied, so they are added first, to
    // this folder but not to those below it.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With an error code, an unreadable folder gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string configFolder() {
    const char* base = g_getenv("XDG_CONFIG_HOME");
    return std::string(base ? base : "") + "/Parlavox";
}

// The condition is tested before the clock, so it runs at least once even with a zero deadline,
// and once more after time is up.
bool iterateUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return condition();
        }
        // A blocking iteration could sleep past the deadline when no event arrives; the 1 ms sleep
        // keeps the polling from using a full core.
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(1000);
        }
    }
    return true;
}

void iterateFor(std::chrono::milliseconds duration) {
    auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(1000);
        }
    }
}

} // namespace parlavox_test
