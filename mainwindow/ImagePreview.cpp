/*
 * Shows one picture file above its name, decoding it on a worker thread and bringing the result
 * back through the worker channel. showFile blanks the old picture at once and takes a ticket for
 * the new path; decode carries that ticket along, and the posted answer is used only if the ticket
 * is still accepted. The worker itself touches neither widgets nor members, which are left to the
 * posted answer.
 */
#include "mainwindow/ImagePreview.h"

#include "config/WorkerThread.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/cursor.h>
#include <gdkmm/texture.h>
#include <gtkmm/gestureclick.h>

#include <memory>

namespace {

// Large enough for a sharp preview on a large screen; a bigger picture is scaled down while it is decoded.
constexpr int previewEdge = 2048;

} // namespace

ImagePreview::ImagePreview(WorkerChannel& channel) : Gtk::Box(Gtk::Orientation::VERTICAL, 5), channel(channel) {
    picture.set_can_shrink(true);
    picture.set_keep_aspect_ratio(true);
    picture.set_vexpand(true);
    picture.set_hexpand(true);
    picture.set_cursor(Gdk::Cursor::create("pointer"));
    labelFileName.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    labelFileName.set_selectable(true);
    append(picture);
    append(labelFileName);
    auto click = Gtk::GestureClick::create();
    click->signal_released().connect([this](int, double, double) {
        if (!file.empty()) {
            signalActivated.emit();
        }
    });
    picture.add_controller(click);
    set_visible(false);
}

void ImagePreview::registerNamedWidgets(std::map<std::string_view, Gtk::Widget*>& namedWidgets) {
    namedWidgets.insert({"boxImagePreview", this});
}

void ImagePreview::showFile(const std::string& path) {
    // Asking again for the current path neither blanks the picture nor starts a second decode.
    if (path == file) {
        return;
    }
    file = path;
    pictureShown = false;
    picture.set_paintable({});
    labelFileName.set_text(path.empty() ? std::string() : Glib::path_get_basename(path));
    picture.set_alternative_text(labelFileName.get_text());
    if (path.empty()) {
        // No new ticket is taken here, so a decode still running for the earlier file has to be
        // dropped explicitly.
        decodes.forget();
    } else {
        decode(path, decodes.ask());
    }
}

void ImagePreview::decode(const std::string& path, NewestAnswer::Ticket ticket) {
    // Taken before the thread starts and captured by value, so the worker need not reach the
    // channel through this.
    const WorkerChannel::Sender sender = channel.sender();
    startWorkerThread(
        [this, sender, path, ticket]() {
            GError* error = nullptr;
            // Shared, as messages are copyable.
            std::shared_ptr<GdkPixbuf> decoded(
                gdk_pixbuf_new_from_file_at_scale(path.c_str(), previewEdge, previewEdge, TRUE, &error),
                [](GdkPixbuf* pixbuf) {
                    // A shared_ptr calls its deleter even for a null pointer, which is what a
                    // failed load returns.
                    if (pixbuf != nullptr) {
                        g_object_unref(pixbuf);
                    }
                });
            g_clear_error(&error);
            sender.post([this, ticket, decoded]() {
                if (!decodes.accept(ticket) || !decoded) {
                    return;
                }
                // The true makes the wrapper take its own reference, so the shared pointer can
                // still release the one it holds.
                picture.set_paintable(Gdk::Texture::create_for_pixbuf(Glib::wrap(decoded.get(), true)));
                pictureShown = true;
            });
        },
        [](const std::system_error&) {
            // No preview then; the file name stays and the viewer can still open it.
        });
}
