#include "mainwindow/AttachmentKinds.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

ExchangeAttachment::Kind attachmentKindOfBytes(std::string_view leading) {
    using Kind = ExchangeAttachment::Kind;
    if (startsWith(leading, "\x89PNG\r\n\x1a\n") || startsWith(leading, "\xff\xd8\xff") ||
        startsWith(leading, "GIF87a") || startsWith(leading, "GIF89a") ||
        (startsWith(leading, "RIFF") && leading.substr(8, 4) == "WEBP")) {
        return Kind::Picture;
    }
    return startsWith(leading, "%PDF-") ? Kind::Document : Kind::File;
}

ExchangeAttachment::Kind attachmentKindOfFile(const std::string& path) {
    std::FILE* file = g_fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return ExchangeAttachment::Kind::File;
    }
    std::array<char, 16> leading{};
    const std::size_t read = std::fread(leading.data(), 1, leading.size(), file);
    std::fclose(file);
    return attachmentKindOfBytes(std::string_view(leading.data(), read));
}

ExchangeAttachment::Kind attachmentKindOfName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return ExchangeAttachment::Kind::File;
    }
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
