#include "communication/MediaSniffer.h"

std::optional<SniffedMedia> sniffMedia(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (bytes.starts_with("\x89PNG\r\n\x1A\n"sv)) {
        return SniffedMedia{AttachmentKind::Picture, "image/png"};
    }
    // Start of image followed by the first marker's lead byte.
    if (bytes.starts_with("\xFF\xD8\xFF"sv)) {
        return SniffedMedia{AttachmentKind::Picture, "image/jpeg"};
    }
    if (bytes.starts_with("GIF87a"sv) || bytes.starts_with("GIF89a"sv)) {
        return SniffedMedia{AttachmentKind::Picture, "image/gif"};
    }
    // A RIFF container (four bytes of length in between) whose form type is WebP.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv) {
        return SniffedMedia{AttachmentKind::Picture, "image/webp"};
    }
    if (bytes.starts_with("%PDF-"sv)) {
        return SniffedMedia{AttachmentKind::Pdf, "application/pdf"};
    }
    return std::nullopt;
}
