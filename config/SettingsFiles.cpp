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
    g_autofree gchar* data = nullptr;
    gsize length = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_file_get_contents(path.c_str(), &data, &length, &error)) {
        const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
        return missing ? std::optional<std::string>(std::string()) : std::nullopt;
    }
    return std::string(data, length);
}

// The file a path names after following symbolic links (also dangling ones), so that a rewrite replaces the link's
// target and keeps the link. A path that is no link, or a loop of links, is taken as it is.
std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40 && g_file_test(current.c_str(), G_FILE_TEST_IS_SYMLINK); ++hop) {
        g_autofree gchar* target = g_file_read_link(current.c_str(), nullptr);
        if (target == nullptr) {
            return current;
        }
        if (g_path_is_absolute(target)) {
            current = target;
        } else {
            g_autofree gchar* folder = g_path_get_dirname(current.c_str());
            g_autofree gchar* joined = g_build_filename(folder, target, nullptr);
            current = joined;
        }
    }
    return g_file_test(current.c_str(), G_FILE_TEST_IS_SYMLINK) ? path : current;
}

void replaceContent(const std::string& path, const std::string& content) {
    // Settings may hold an API key where no secret store exists, hence owner-only permissions.
    g_file_set_contents_full(
        followLinks(path).c_str(), content.data(), static_cast<gssize>(content.size()),
        static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_ONLY_EXISTING), 0600,
        nullptr);
}

// The key part of a line: the text before its first "=", trimmed; nothing when the line has no "=". Keys never
// contain "=", so everything after the first "=" is the value, whatever it holds.
std::optional<std::string> keyOfLine(const std::string& line, std::size_t& equals) {
    equals = line.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    return trimText(line.substr(0, equals));
}

bool isLineOfKey(const std::string& line, const std::string& key) {
    std::size_t equals = 0;
    return keyOfLine(line, equals) == key;
}

} // namespace

std::string findLineValue(const std::string& content, const std::string& key) {
    for (const std::string& line : splitText(content, '\n')) {
        std::size_t equals = 0;
        // A line that ends right at its "=" was never written by the writer (it puts " = " before every value) and
        // was never an entry; it stays that way so that older files read as before.
        if (keyOfLine(line, equals) == key && equals + 1 < line.size()) {
            return trimText(line.substr(equals + 1));
        }
    }
    return {};
}

bool canHoldValue(const std::string& value) {
    return value.find_first_of("\r\n") == std::string::npos;
}

std::string withLineValue(const std::string& content, const std::string& key, const std::string& value) {
    if (!canHoldValue(value)) {
        return content;
    }
    const std::string entry = key + " = " + value;
    std::vector<std::string> lines = splitText(content, '\n');
    bool found = false;
    for (std::string& line : lines) {
        if (isLineOfKey(line, key)) {
            // A file with CRLF line ends keeps them.
            line = !line.empty() && line.back() == '\r' ? entry + '\r' : entry;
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
    if (!canHoldValue(value)) {
        return;
    }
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
