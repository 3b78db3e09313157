#include "mainwindow/AttachmentText.h"

#include "communication/JsonBody.h"
#include "communication/MediaSniffer.h"
#include "communication/PdfPageCount.h"
#include "multimedia/PictureScaler.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

// English like the error blocks the request carries and the system's own reasons they are joined with.
constexpr const char* unableToOpen = "Unable to open file";
constexpr const char* binaryData = "The file holds binary data (NUL bytes), not text.";

// What the services take in a PDF.
constexpr std::uintmax_t pdfMaxBytes = 32u << 20;
constexpr long long pdfMaxPages = 100;

// Binary data where text was expected.
class NotText : public std::runtime_error {
public:
    NotText() : std::runtime_error(binaryData) {}
};

// A refusal: the key of its interface text and that text in English (the table is the one place with the others).
struct Refusal {
    const char* key;
    const char* english;
};
constexpr Refusal notMediaNorText{"attachment_not_media_or_text", "The file is neither a picture, a PDF nor text."};
constexpr Refusal pdfTooLarge{"attachment_pdf_too_large", "The PDF is larger than 32 MB, more than the services take."};
constexpr Refusal pdfTooManyPages{"attachment_pdf_too_many_pages",
                                  "The PDF has more than 100 pages, more than the services take."};
constexpr Refusal pictureUnscalable{"attachment_picture_unscalable",
                                    "The picture is larger than the services take and cannot be scaled down."};

// The whole file, or an exception whose message says why not.
std::string readWholeFile(std::ifstream& stream, const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        throw std::runtime_error(std::strerror(EISDIR));
    }
    std::string content;
    if (const auto size = std::filesystem::file_size(path, error); !error) {
        content.reserve(static_cast<std::size_t>(size));
    }
    char chunk[1 << 16];
    while (true) {
        errno = 0;
        stream.read(chunk, sizeof chunk);
        content.append(chunk, static_cast<std::size_t>(stream.gcount()));
        if (stream.bad() || (stream.fail() && !stream.eof())) {
            throw std::runtime_error(errno != 0 ? std::strerror(errno) : "read failed");
        }
        if (stream.eof()) {
            return content;
        }
    }
}

// UTF-16 text after its byte-order mark as UTF-8. An unpaired surrogate or a last odd byte becomes U+FFFD and
// sets `repaired`.
std::string decodeUtf16(std::string_view bytes, bool bigEndian, bool& repaired) {
    const auto unit = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<gunichar>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    std::string text;
    text.reserve(bytes.size());
    const auto add = [&text](gunichar c) {
        char encoded[6];
        text.append(encoded, static_cast<std::size_t>(g_unichar_to_utf8(c, encoded)));
    };
    std::size_t at = 0;
    for (; at + 1 < bytes.size(); at += 2) {
        const gunichar c = unit(at);
        if (c >= 0xD800 && c <= 0xDBFF && at + 3 < bytes.size()) {
            if (const gunichar low = unit(at + 2); low >= 0xDC00 && low <= 0xDFFF) {
                add(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            repaired = true;
            add(0xFFFD);
            continue;
        }
        add(c);
    }
    if (at < bytes.size()) {
        repaired = true;
        add(0xFFFD);
    }
    return text;
}

// The file's content as the UTF-8 text a request carries: UTF-16 with a byte-order mark is decoded, bytes that are
// not UTF-8 become U+FFFD (and set `repaired`). Binary data is refused.
std::string toText(std::string content, bool& repaired) {
    std::string text;
    if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF")) {
        text = decodeUtf16(std::string_view(content).substr(2), content[0] == '\xFE', repaired);
    } else if (g_utf8_validate_len(content.data(), content.size(), nullptr)) {
        return content;
    } else {
        text = std::move(content);
    }
    if (text.find('\0') != std::string::npos) {
        throw NotText();
    }
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) {
        repaired = true;
        text = makeValidUtf8(text);
    }
    return text;
}

void trimTrailingWhitespace(std::string& text) {
    const auto last = text.find_last_not_of(" \t\n\v\f\r");
    text.erase(last == std::string::npos ? 0 : last + 1);
}

} // namespace

AttachmentText buildAttachmentText(const std::vector<SelectedFileInfo>& files) {
    AttachmentText result;
    for (const SelectedFileInfo& file : files) {
        std::string& text = result.text;
        text += file.displayName;
        text += ":\n\n";
        errno = 0;
        std::ifstream stream(file.fullPath, std::ios::binary);
        if (!stream.is_open()) {
            const std::string reason = errno != 0 ? std::strerror(errno) : "";
            text += "[Error: Unable to open file]\n\n";
            result.reports.push_back({file.fullPath, reason.empty() ? unableToOpen : unableToOpen + (": " + reason)});
            continue;
        }
        try {
            bool repaired = false;
            text += toText(readWholeFile(stream, file.fullPath), repaired);
            text += "\n\n";
            result.reports.push_back({file.fullPath, "", repaired});
        } catch (const std::exception& error) {
            text += "[Error reading file: ";
            text += error.what();
            text += "]\n\n";
            result.reports.push_back({file.fullPath, error.what()});
        }
    }
    trimTrailingWhitespace(result.text);
    return result;
}

namespace {

// Opens the file for reading; nullopt with the report already made when it cannot be opened.
std::optional<std::ifstream> openOrReport(const SelectedFileInfo& file, std::string& text,
                                          std::vector<FileReadReport>& reports) {
    errno = 0;
    std::ifstream stream(file.fullPath, std::ios::binary);
    if (stream.is_open()) {
        return stream;
    }
    const std::string reason = errno != 0 ? std::strerror(errno) : "";
    text += file.displayName + ":\n\n[Error: Unable to open file]\n\n";
    reports.push_back({file.fullPath, reason.empty() ? unableToOpen : unableToOpen + (": " + reason)});
    return std::nullopt;
}

// The leading bytes of a file, read on their own so that a PDF too large to send is never read whole.
std::string leadingBytes(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::string bytes(mediaSignatureLength, '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
    return bytes;
}

// Why a picture or PDF cannot be sent as read (then `bytes` is left as it was), or nullptr; a picture too large
// is scaled in place.
const Refusal* prepareMedia(Attachment& media) {
    if (media.kind == AttachmentKind::Pdf) {
        if (media.bytes.size() > pdfMaxBytes) {
            return &pdfTooLarge;
        }
        const auto pages = countPdfPages(media.bytes);
        // A count that cannot be read lets the service decide.
        return pages && *pages > pdfMaxPages ? &pdfTooManyPages : nullptr;
    }
    if (!PictureScaler::needsScaling(media.bytes)) {
        return nullptr;
    }
    try {
        ScaledPicture scaled = PictureScaler::scale(media.bytes);
        media.bytes = std::move(scaled.bytes);
        media.mimeType = std::move(scaled.mimeType);
        return nullptr;
    } catch (const std::exception&) {
        // Such as a WebP picture, which the installed loaders may not read.
        return &pictureUnscalable;
    }
}

} // namespace

ReadAttachments readAttachments(const std::vector<SelectedFileInfo>& files) {
    ReadAttachments result;
    for (const SelectedFileInfo& file : files) {
        std::string& text = result.text;
        auto stream = openOrReport(file, text, result.reports);
        if (!stream) {
            continue;
        }
        const auto refuse = [&](const Refusal& why) {
            result.reports.push_back({file.fullPath, why.english, false, why.key});
        };
        try {
            std::error_code error;
            const auto sniffed = std::filesystem::is_directory(file.fullPath, error)
                                     ? std::nullopt
                                     : sniffMedia(leadingBytes(file.fullPath));
            if (sniffed && sniffed->kind == AttachmentKind::Pdf) {
                if (const auto size = std::filesystem::file_size(file.fullPath, error); !error && size > pdfMaxBytes) {
                    refuse(pdfTooLarge);
                    continue;
                }
            }
            std::string content = readWholeFile(*stream, file.fullPath);
            if (sniffed) {
                Attachment media{sniffed->kind, file.displayName, std::string(sniffed->mimeType), std::move(content)};
                if (const Refusal* why = prepareMedia(media)) {
                    refuse(*why);
                    continue;
                }
                result.media.push_back(std::move(media));
                result.reports.push_back({file.fullPath, ""});
                continue;
            }
            bool repaired = false;
            const std::string fileText = toText(std::move(content), repaired);
            text.append(file.displayName).append(":\n\n").append(fileText).append("\n\n");
            result.reports.push_back({file.fullPath, "", repaired});
        } catch (const NotText&) {
            refuse(notMediaNorText);
        } catch (const std::exception& error) {
            text += file.displayName + ":\n\n[Error reading file: " + error.what() + "]\n\n";
            result.reports.push_back({file.fullPath, error.what()});
        }
    }
    trimTrailingWhitespace(result.text);
    return result;
}
