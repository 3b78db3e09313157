#include "config/SettingsFiles.h"

#include "config/TextHelpers.h"

#include <glib.h>

#include <mutex>
#include <optional>
#include <vector>

namespace settings_files {

namespace {

std::mutex& fileLock() {
    static std::mutex lock;
    return lock;
}

// The file's content; "" for a missing file, nothing when the file exists but cannot be read.
std::optional<std::string> readContent(const std::string& path) {
    gchar* data = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(path.c_str(), &data, &length, &error)) {
        bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
        g_clear_error(&error);
        return missing ? std::optional<std::string>(std::string()) : std::nullopt;
    }
    std::string content(data, length);
    g_free(data);
    return content;
}

void replaceContent(const std::string& path, const std::string& content) {
    // Settings may hold an API key where no secret store exists, hence owner-only permissions.
    g_file_set_contents_full(
        path.c_str(), content.data(), static_cast<gssize>(content.size()),
        static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_ONLY_EXISTING), 0600,
        nullptr);
}

bool isLineOfKey(const std::string& line, const std::string& key) {
    if (trimText(line).empty()) {
        return false;
    }
    std::vector<std::string> pieces = splitText(line, '=');
    return !pieces.empty() && trimText(pieces.front()) == key;
}

} // namespace

std::string findLineValue(const std::string& content, const std::string& key) {
    for (const std::string& line : splitText(content, '\n')) {
        std::vector<std::string> pieces = splitText(line, '=');
        if (pieces.size() == 2 && trimText(pieces[0]) == key) {
            return trimText(pieces[1]);
        }
    }
    return {};
}

std::string withLineValue(const std::string& content, const std::string& key, const std::string& value) {
    const std::string entry = key + " = " + value;
    std::vector<std::string> lines = splitText(content, '\n');
    bool found = false;
    for (std::string& line : lines) {
        if (isLineOfKey(line, key)) {
            line = entry;
            found = true;
        }
    }
    if (!found) {
        lines.push_back(entry);
    }
    return joinTexts(lines, "\n");
}

std::optional<std::string> withoutLineValue(const std::string& content, const std::string& key) {
    std::vector<std::string> kept;
    bool removed = false;
    for (std::string& line : splitText(content, '\n')) {
        if (isLineOfKey(line, key)) {
            removed = true;
        } else {
            kept.push_back(std::move(line));
        }
    }
    if (!removed) {
        return std::nullopt;
    }
    return joinTexts(kept, "\n");
}

std::string readLineValue(const std::string& path, const std::string& key) {
    std::optional<std::string> content;
    {
        std::lock_guard<std::mutex> guard(fileLock());
        content = readContent(path);
    }
    return content ? findLineValue(*content, key) : std::string();
}

void writeLineValue(const std::string& path, const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> guard(fileLock());
    if (std::optional<std::string> content = readContent(path)) {
        replaceContent(path, withLineValue(*content, key, value));
    }
}

void removeLineValue(const std::string& path, const std::string& key) {
    std::lock_guard<std::mutex> guard(fileLock());
    std::optional<std::string> content = readContent(path);
    if (!content) {
        return;
    }
    if (std::optional<std::string> rest = withoutLineValue(*content, key)) {
        replaceContent(path, *rest);
    }
}

std::string readWholeFile(const std::string& path) {
    std::lock_guard<std::mutex> guard(fileLock());
    return readContent(path).value_or(std::string());
}

void writeWholeFile(const std::string& path, const std::string& text) {
    std::lock_guard<std::mutex> guard(fileLock());
    replaceContent(path, text);
}

} // namespace settings_files
