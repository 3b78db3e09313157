#include "mainwindow/AttachmentText.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

constexpr const char* unableToOpen = "Unable to open file";
constexpr const char* notUtf8 = "The file is not UTF-8 text.";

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
            std::string content = readWholeFile(stream, file.fullPath);
            if (!g_utf8_validate_len(content.data(), content.size(), nullptr)) {
                throw std::runtime_error(notUtf8);
            }
            text += content;
            text += "\n\n";
            result.reports.push_back({file.fullPath, ""});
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
