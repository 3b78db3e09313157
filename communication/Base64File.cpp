/*
 * Checks, decodes and encodes base64, the last two with GLib's incremental step functions. The
 * check sorts each byte through a table built at compile time, and the decoder then streams the
 * text to a file chunk by chunk. An unfinished group of four travels between steps in state and
 * save, so these must be kept for the whole text.
 */
#include "communication/Base64File.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

enum CharacterKind : unsigned char { Invalid, Alphabet, Padding, LineBreak };

constexpr std::array<unsigned char, 256> makeKinds() {
    // Value-initialised to 0, which is Invalid, so every byte not set below is refused.
    std::array<unsigned char, 256> kinds{};
    for (int c = 'A'; c <= 'Z'; ++c) {
        kinds[c] = Alphabet;
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        kinds[c] = Alphabet;
    }
    for (int c = '0'; c <= '9'; ++c) {
        kinds[c] = Alphabet;
    }
    kinds['+'] = Alphabet;
    kinds['/'] = Alphabet;
    kinds['='] = Padding;
    kinds['\r'] = LineBreak;
    kinds['\n'] = LineBreak;
    return kinds;
}

constexpr std::array<unsigned char, 256> kinds = makeKinds();

// Base64 characters decoded per step: large enough for few write calls, small enough not to matter in memory.
constexpr std::size_t chunkCharacters = std::size_t(1) << 20;

} // namespace

bool isValidBase64(std::string_view text) {
    // Read as unsigned, so that bytes above 127 do not become negative table indexes.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    std::size_t lineBreaks = 0;
    for (; at < size; ++at) {
        const unsigned char kind = kinds[bytes[at]];
        if (kind != Alphabet) {
            if (kind != LineBreak) {
                break;
            }
            ++lineBreaks;
        }
    }
    // Line breaks do not count towards the groups of four: "QUJD\r\nRA==" has 6 alphabet
    // characters and 2 of padding, 8 in all, and passes.
    const std::size_t alphabet = at - lineBreaks;
    // Only padding and line breaks may follow the last alphabet character.
    std::size_t padding = 0;
    for (; at < size; ++at) {
        const unsigned char kind = kinds[bytes[at]];
        if (kind == Padding) {
            ++padding;
        } else if (kind != LineBreak) {
            return false;
        }
    }
    // The limit of two refuses "A===", whose total would divide by four.
    return padding <= 2 && (alphabet + padding) % 4 == 0;
}

bool decodeBase64Into(NewFileWriter& file, std::string_view text, std::uint64_t* decodedSize) {
    // A full chunk of 1048576 characters gives up to 786432 bytes. The 3 more leave room for a
    // group begun in the previous chunk, as happens when line breaks shift the groups.
    const std::size_t bufferSize = chunkCharacters / 4 * 3 + 3;
    auto buffer = std::make_unique<guchar[]>(bufferSize);
    gint state = 0;
    guint save = 0;
    for (std::size_t at = 0; at < text.size(); at += chunkCharacters) {
        const std::size_t length = std::min(chunkCharacters, text.size() - at);
        const gsize decoded = g_base64_decode_step(text.data() + at, length, buffer.get(), &state, &save);
        if (!file.write(reinterpret_cast<const char*>(buffer.get()), decoded)) {
            return false;
        }
        if (decodedSize != nullptr) {
            *decodedSize += decoded;
        }
    }
    return true;
}

std::string encodeBase64(std::string_view bytes) {
    std::string text;
    // The room GLib asks for without line breaks; the text is cut to what was written.
    text.resize((bytes.size() / 3 + 1) * 4 + 4);
    gint state = 0;
    gint save = 0;
    const auto* data = reinterpret_cast<const guchar*>(bytes.data());
    gsize length = g_base64_encode_step(data, bytes.size(), FALSE, text.data(), &state, &save);
    // Closing writes the last group with its padding. For 4 bytes, 12 characters are reserved and
    // 8 remain.
    length += g_base64_encode_close(FALSE, text.data() + length, &state, &save);
    text.resize(length);
    return text;
}
