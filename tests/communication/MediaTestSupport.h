#pragma once

// Small helpers shared by the image and speech request tests.
#include "support/TestEnvironment.h"
#include "support/TodaysServices.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace parlavox_test {

inline std::string decodedBase64(const std::string& text) {
    gsize size = 0;
    g_autofree guchar* bytes = g_base64_decode(text.c_str(), &size);
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

inline std::string encodedBase64(const std::string& bytes) {
    g_autofree gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    return text;
}

// Every entry of the folder by name, hidden ones included, sorted.
inline std::vector<std::string> entriesOf(const std::string& folder) {
    return folderEntries(folder);
}

// The message of the std::runtime_error the action throws, or "" when it throws none.
inline std::string thrownMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

// What a command prints on its standard output, without the final line feed.
inline std::string commandOutput(const std::string& commandLine) {
    g_autofree gchar* output = nullptr;
    if (!g_spawn_command_line_sync(commandLine.c_str(), &output, nullptr, nullptr, nullptr)) {
        return {};
    }
    std::string text(output != nullptr ? output : "");
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

inline std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// The samples behind the 44-byte header of a WAV file of 16-bit mono audio at 24000 Hz.
inline std::string wavFileOf(const std::string& samples) {
    const auto littleEndian = [](std::uint32_t value, int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i) {
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
        return bytes;
    };
    const auto size = static_cast<std::uint32_t>(samples.size());
    return "RIFF" + littleEndian(size + 36, 4) + "WAVEfmt " + littleEndian(16, 4) + littleEndian(1, 2) +
           littleEndian(1, 2) + littleEndian(24000, 4) + littleEndian(48000, 4) + littleEndian(2, 2) +
           littleEndian(16, 2) + "data" + littleEndian(size, 4) + samples;
}

// The local date and time of `secondsFromNow` as written into generated file names.
inline std::string timestampIn(int secondsFromNow) {
    g_autoptr(GDateTime) now = g_date_time_new_now_local();
    g_autoptr(GDateTime) then = g_date_time_add_seconds(now, secondsFromNow);
    g_autofree gchar* text = g_date_time_format(then, "%Y%m%d%H%M%S");
    return text;
}

} // namespace parlavox_test
