/*
 * Encodes generated pixels to picture bytes in memory and reads such bytes back as dimensions and
 * transparency. makePicture throws when allocation or encoding fails, whereas decodePicture
 * reports failure through zeros. Neither keeps state between calls, so the same arguments give the
 * same pixels.
 */
#pragma once

// Pictures made on the spot with gdk-pixbuf: a solid fill compresses to almost nothing whatever its size, noise
// does not compress at all.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace parlavox_test {

enum class Fill { Solid, Noise };

// A picture of the size given, encoded as "png" or "jpeg".
inline std::string makePicture(int width, int height, const char* type, bool alpha = false, Fill fill = Fill::Solid) {
    // The smart pointer releases the picture on the throwing paths too.
    const std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> picture(
        gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height), &g_object_unref);
    if (!picture) {
        throw std::runtime_error("cannot make a picture in memory");
    }
    if (fill == Fill::Solid) {
        // The colour is in RGBA order with alpha ff, so a picture with an alpha channel is still
        // fully opaque.
        gdk_pixbuf_fill(picture.get(), 0x3366ccffu);
    } else {
        guint length = 0;
        guchar* pixels = gdk_pixbuf_get_pixels_with_length(picture.get(), &length);
        // The fixed start value makes the noise repeatable from run to run.
        std::uint32_t state = 12345;
        for (guint i = 0; i < length; ++i) {
            state = state * 1664525u + 1013904223u;
            // Takes the top byte because the low bits of such a generator repeat after short
            // periods.
            pixels[i] = static_cast<guchar>(state >> 24);
        }
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    // The encoders take different options: PNG a compression level, JPEG a quality. A type other
    // than "png" gets the quality option.
    const bool png = std::string(type) == "png";
    const gboolean saved =
        png ? gdk_pixbuf_save_to_buffer(picture.get(), &buffer, &size, type, &error, "compression", "1", nullptr)
            : gdk_pixbuf_save_to_buffer(picture.get(), &buffer, &size, type, &error, "quality", "90", nullptr);
    if (!saved) {
        // The message is copied before the error that owns it is freed.
        const std::string reason = error != nullptr ? error->message : "cannot encode a picture";
        g_clear_error(&error);
        throw std::runtime_error(reason);
    }
    std::string bytes(buffer, size);
    g_free(buffer);
    return bytes;
}

struct DecodedPicture {
    int width = 0;
    int height = 0;
    bool alpha = false;
};

// The picture decoded; all zero when it cannot be.
inline DecodedPicture decodePicture(const std::string& bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    DecodedPicture decoded;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        // The loader owns this picture, so it is read before the loader is released and not
        // released itself.
        if (GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader)) {
            decoded = {gdk_pixbuf_get_width(picture), gdk_pixbuf_get_height(picture),
                       gdk_pixbuf_get_has_alpha(picture) != FALSE};
        }
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return decoded;
}

} // namespace parlavox_test
