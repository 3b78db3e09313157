#include "multimedia/PictureScaler.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// Pictures are fed to a loader in pieces, so that reading a size stops as soon as the header is through.
constexpr std::size_t chunkSize = 64u << 10;

// A pixbuf loader that is closed once, whether or not it was given the whole picture.
class Loader {
public:
    Loader() : loader(gdk_pixbuf_loader_new()) {}
    ~Loader() {
        close(nullptr);
        g_object_unref(loader);
    }
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    GdkPixbufLoader* get() const { return loader; }

    // Closing a loader that was not given the whole picture reports an error nobody asked for.
    bool close(GError** error) {
        if (closed) {
            return true;
        }
        closed = true;
        return gdk_pixbuf_loader_close(loader, error);
    }

private:
    GdkPixbufLoader* loader;
    bool closed = false;
};

struct SizeSeen {
    std::optional<PictureSize> size;
};

void whenSizePrepared(GdkPixbufLoader*, int width, int height, gpointer data) {
    static_cast<SizeSeen*>(data)->size = PictureSize{width, height};
}

// The long edge brought to the scaled size; a smaller picture keeps its size.
void whenSizePreparedScaleDown(GdkPixbufLoader* loader, int width, int height, gpointer) {
    const int longEdge = std::max(width, height);
    if (longEdge <= PictureScaler::scaledLongEdge) {
        return;
    }
    const double factor = static_cast<double>(PictureScaler::scaledLongEdge) / longEdge;
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(width * factor))),
                               std::max(1, static_cast<int>(std::lround(height * factor))));
}

std::string reasonOf(GError* error, const char* fallback) {
    std::string reason = error != nullptr && error->message != nullptr ? error->message : fallback;
    g_clear_error(&error);
    return reason;
}

gboolean appendTo(const gchar* buffer, gsize count, GError**, gpointer data) {
    static_cast<std::string*>(data)->append(buffer, count);
    return TRUE;
}

// PNG keeps transparency; JPEG keeps everything else small.
std::string encode(GdkPixbuf* picture, bool alpha) {
    std::string bytes;
    GError* error = nullptr;
    const gboolean saved =
        alpha ? gdk_pixbuf_save_to_callback(picture, appendTo, &bytes, "png", &error, nullptr)
              : gdk_pixbuf_save_to_callback(picture, appendTo, &bytes, "jpeg", &error, "quality", "90", nullptr);
    if (!saved) {
        throw std::runtime_error(reasonOf(error, "the picture cannot be encoded again"));
    }
    return bytes;
}

} // namespace

std::optional<PictureSize> PictureScaler::readSize(std::string_view bytes) {
    SizeSeen seen;
    Loader loader;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(whenSizePrepared), &seen);
    for (std::size_t at = 0; at < bytes.size() && !seen.size; at += chunkSize) {
        const std::string_view chunk = bytes.substr(at, chunkSize);
        if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(chunk.data()), chunk.size(),
                                     nullptr)) {
            break;
        }
    }
    if (!seen.size) {
        // The loader holds back the first few kilobytes to tell the format; a picture smaller than that is only
        // read when the loader is closed.
        loader.close(nullptr);
    }
    // No more signals into `seen` once it is gone.
    g_signal_handlers_disconnect_by_data(loader.get(), &seen);
    return seen.size;
}

bool PictureScaler::needsScaling(std::string_view bytes) {
    if (bytes.size() > maxBytes) {
        return true;
    }
    const auto size = readSize(bytes);
    return size && (size->width > maxSide || size->height > maxSide);
}

ScaledPicture PictureScaler::scale(std::string_view bytes) {
    // Some loaders decode at full size before scaling: a tiny file can declare a picture that fills the memory.
    if (const auto size = readSize(bytes);
        size && static_cast<double>(size->width) * size->height > static_cast<double>(maxPixels)) {
        throw std::runtime_error("the picture has too many pixels to decode");
    }
    Loader loader;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(whenSizePreparedScaleDown), nullptr);
    GError* error = nullptr;
    if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error) ||
        !loader.close(&error)) {
        throw std::runtime_error(reasonOf(error, "the picture cannot be decoded"));
    }
    GdkPixbuf* loaded = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (loaded == nullptr) {
        throw std::runtime_error("the picture cannot be decoded");
    }
    // A camera's rotation flag does not survive encoding again: turn the pixels instead.
    std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> picture(gdk_pixbuf_apply_embedded_orientation(loaded),
                                                                  &g_object_unref);
    const bool alpha = gdk_pixbuf_get_has_alpha(picture.get());
    while (true) {
        ScaledPicture scaled{encode(picture.get(), alpha), alpha ? "image/png" : "image/jpeg"};
        const int width = gdk_pixbuf_get_width(picture.get());
        const int height = gdk_pixbuf_get_height(picture.get());
        if (scaled.bytes.size() <= maxBytes || (width == 1 && height == 1)) {
            return scaled;
        }
        // Noise, say, that no encoding brings under the limit at this size.
        picture.reset(gdk_pixbuf_scale_simple(picture.get(), std::max(1, width / 2), std::max(1, height / 2),
                                              GDK_INTERP_BILINEAR));
        if (!picture) {
            throw std::runtime_error("out of memory while scaling the picture");
        }
    }
}
