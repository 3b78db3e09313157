/*
 * Sorts attachments into picture, document or file by two independent routes: the path variant
 * reads a short prefix and leaves the verdict to the byte variant, while the name variant never
 * touches the disk.
 */
#include "mainwindow/AttachmentKinds.h"

#include "communication/MediaSniffer.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

ExchangeAttachment::Kind attachmentKindOfBytes(std::string_view leading) {
    const auto media = sniffMedia(leading);
    if (!media) {
        return ExchangeAttachment::Kind::File;
    }
    return media->kind == AttachmentKind::Picture ? ExchangeAttachment::Kind::Picture
                                                  : ExchangeAttachment::Kind::Document;
}

ExchangeAttachment::Kind attachmentKindOfFile(const std::string& path) {
    std::FILE* file = g_fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return ExchangeAttachment::Kind::File;
    }
    std::array<char, 16> leading{};
    const std::size_t read = std::fread(leading.data(), 1, leading.size(), file);
    std::fclose(file);
    // Only the bytes really read are passed on, so a file shorter than the buffer is not judged by
    // the zero padding behind them.
    return attachmentKindOfBytes(std::string_view(leading.data(), read));
}

ExchangeAttachment::Kind attachmentKindOfName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return ExchangeAttachment::Kind::File;
    }
    // For "scan.v2.PDF" this takes "PDF", lowered below to match "pdf". Given a full path such as
    // "/a.b/notes", it takes "b/notes", which matches nothing and so gives File.
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* picture : {"png", "jpg", "jpeg", "webp", "gif"}) {
        if (extension == picture) {
            return ExchangeAttachment::Kind::Picture;
        }
    }
    return extension == "pdf" ? ExchangeAttachment::Kind::Document : ExchangeAttachment::Kind::File;
}
