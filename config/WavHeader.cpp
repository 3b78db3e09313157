/*
 * Fills the 44 header bytes at fixed offsets and recognises existing WAV data by its two tags.
 */
#include "config/WavHeader.h"

namespace {

constexpr std::uint16_t bitsPerSample = 16;

// The array type admits only four-letter tags; the terminating zero is not copied.
void putText(char* at, const char (&text)[5]) {
    for (int i = 0; i < 4; ++i) {
        at[i] = text[i];
    }
}

// Lowest byte first whatever the machine's own order: 24000 (0x5DC0) in four bytes gives C0 5D 00
// 00.
void putLittleEndian(char* at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

WavHeader::WavHeader(std::uint32_t dataSize, std::uint32_t sampleRate, std::uint16_t channels) {
    // Bytes per sample frame: mono gives 1 * 16 / 8 = 2, hence 48000 bytes a second at 24000 Hz.
    const std::uint32_t blockAlign = channels * bitsPerSample / 8;
    char* h = bytes.data();
    putText(h + 0, "RIFF");
    putLittleEndian(h + 4, dataSize + 36, 4);
    putText(h + 8, "WAVE");
    putText(h + 12, "fmt ");
    putLittleEndian(h + 16, 16, 4);
    putLittleEndian(h + 20, 1, 2); // linear PCM
    putLittleEndian(h + 22, channels, 2);
    putLittleEndian(h + 24, sampleRate, 4);
    putLittleEndian(h + 28, sampleRate * blockAlign, 4);
    putLittleEndian(h + 32, blockAlign, 2);
    putLittleEndian(h + 34, bitsPerSample, 2);
    putText(h + 36, "data");
    putLittleEndian(h + 40, dataSize, 4);
}

bool WavHeader::startsWavFile(std::string_view bytes) {
    return bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
}
