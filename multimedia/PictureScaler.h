#pragma once

#include <optional>
#include <string>
#include <string_view>

// A picture encoded again after scaling.
struct ScaledPicture {
    std::string bytes;
    std::string mimeType; // image/png or image/jpeg
};

// What a picture is, read from its header only.
struct PictureSize {
    int width = 0;
    int height = 0;
};

// Brings pictures within what the services take: at most 8000 px on a side and 5 MB encoded. A picture over
// either limit is scaled so that its long edge is 2048 px (never enlarged) and encoded again: PNG when it has an
// alpha channel, which JPEG would lose, otherwise JPEG, which keeps photographs and screenshots far below the
// limit where PNG might not. Decodes with gdk-pixbuf and touches no widget; call it off the main loop.
class PictureScaler {
public:
    static constexpr int maxSide = 8000;
    static constexpr std::size_t maxBytes = 5u << 20;
    static constexpr int scaledLongEdge = 2048;
    // More than a 16000 x 16000 picture is not decoded.
    static constexpr long long maxPixels = 256'000'000;

    // The picture's dimensions from its header, without decoding it; nullopt when no loader reads it.
    static std::optional<PictureSize> readSize(std::string_view bytes);

    // Whether the picture must be scaled before it is sent.
    static bool needsScaling(std::string_view bytes);

    // The picture scaled and encoded again; throws std::runtime_error with the reason when it cannot be decoded
    // or has more than maxPixels.
    static ScaledPicture scale(std::string_view bytes);
};
