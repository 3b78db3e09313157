#include "mainwindow/AttachmentText.h"

#include "communication/JsonBody.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

// English like the error blocks the request carries and the system's own reasons they are joined with.
constexpr const char* unableToOpen = "Unable to open file";
constexpr const char* binaryData = "The file holds binary data (NUL bytes), not text.";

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
        throw std::runtime_error(binaryData);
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
