#pragma once

#include "communication/Attachment.h"

#include <optional>
#include <string_view>

// A picture or PDF as its leading bytes declare it.
struct SniffedMedia {
    AttachmentKind kind = AttachmentKind::Picture;
    std::string_view mimeType;

    bool operator==(const SniffedMedia&) const = default;
};

// What the leading bytes of a file say it is: PNG, JPEG, WebP, GIF or PDF, whatever its name. Anything else
// (text, other binary data, a header cut short) is nullopt; the caller decides whether it reads as text.
std::optional<SniffedMedia> sniffMedia(std::string_view leadingBytes);

// How many leading bytes sniffMedia looks at.
inline constexpr std::size_t mediaSignatureLength = 12;
