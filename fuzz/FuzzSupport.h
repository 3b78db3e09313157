#pragma once

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Shared by the fuzz targets: reading the input in pieces and failing loudly when a property does not hold.
namespace fuzz {

// Takes the input apart: a leading byte for choices, then texts separated by a 0 byte.
class Input {
public:
    Input(const uint8_t* data, std::size_t size) : rest(reinterpret_cast<const char*>(data), size) {}

    uint8_t byte() {
        if (rest.empty()) {
            return 0;
        }
        uint8_t value = static_cast<uint8_t>(rest.front());
        rest.remove_prefix(1);
        return value;
    }

    std::string text() {
        std::size_t end = rest.find('\0');
        std::string piece(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return piece;
    }

    std::string remainder() {
        std::string piece(rest);
        rest = {};
        return piece;
    }

private:
    std::string_view rest;
};

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds) {
        fail(what);
    }
}

// A private folder for a target's files, on a memory file system when there is one (fsync there is free).
inline std::string makeScratchFolder() {
    const char* base = g_file_test("/dev/shm", G_FILE_TEST_IS_DIR) ? "/dev/shm" : g_get_tmp_dir();
    std::string pattern = std::string(base) + "/parlavox-fuzz-XXXXXX";
    char* made = g_mkdtemp(pattern.data());
    if (made == nullptr) {
        fail("cannot create a scratch folder");
    }
    return pattern;
}

inline std::string fileContent(const std::string& path) {
    gchar* data = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &data, &length, nullptr)) {
        fail("cannot read a written file");
    }
    std::string content(data, length);
    g_free(data);
    return content;
}

// What GLib's own decoder makes of text that passed the strict check.
inline std::string referenceDecode(std::string_view text) {
    std::string copy(text);
    gsize length = 0;
    guchar* decoded = g_base64_decode(copy.c_str(), &length);
    std::string bytes(reinterpret_cast<const char*>(decoded), length);
    g_free(decoded);
    return bytes;
}

} // namespace fuzz
