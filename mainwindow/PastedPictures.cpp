/*
 * Stores pasted pictures as PNG files in the attachments folder. A free name is first reserved
 * with an empty file, which is then replaced by the picture.
 */
#include "mainwindow/PastedPictures.h"

#include "config/ConversationStore.h"

#include <fcntl.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

std::string pastedPicturesFolder() {
    return ConversationStore::defaultFolder() + "/attachments";
}

std::string writePastedPicture(const std::string& folder, GBytes* png) {
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        throw std::runtime_error(folder + ": " + std::strerror(errno));
    }
    g_autoptr(GDateTime) now = g_date_time_new_now_utc();
    g_autofree gchar* stamp = g_date_time_format(now, "pasted-%Y-%m-%d-%H-%M-%S");
    // The second picture within one second gets "-2" before ".png"; after 999 taken names the
    // function throws.
    for (int number = 1; number < 1000; ++number) {
        const std::string path =
            folder + "/" + stamp + (number > 1 ? "-" + std::to_string(number) : std::string()) + ".png";
        // O_EXCL checks and creates in one step, so two writers cannot reserve the same name.
        const int reserved = g_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (reserved < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw std::runtime_error(path + ": " + std::strerror(errno));
        }
        g_close(reserved, nullptr);
        gsize size = 0;
        const auto* data = static_cast<const gchar*>(g_bytes_get_data(png, &size));
        GError* error = nullptr;
        // The data goes to a temporary file that is renamed over the reserved one; on failure the
        // empty reservation is removed.
        if (!g_file_set_contents_full(path.c_str(), data, static_cast<gssize>(size), G_FILE_SET_CONTENTS_CONSISTENT,
                                      0600, &error)) {
            const std::string reason = error->message;
            g_error_free(error);
            g_unlink(path.c_str());
            throw std::runtime_error(reason);
        }
        return path;
    }
    throw std::runtime_error(folder + ": " + std::strerror(EEXIST));
}
