#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The 44-byte header of a WAV file of 16-bit linear PCM. Speech is written through it in two places that share
// no other code: the speech request wraps the samples a service labels as PCM, and the player wraps raw .pcm
// files into a scratch copy.
class WavHeader {
public:
    static constexpr std::size_t size = 44;
    static constexpr std::uint32_t defaultSampleRate = 24000;
    static constexpr std::uint16_t defaultChannels = 1;

    WavHeader(std::uint32_t dataSize, std::uint32_t sampleRate = defaultSampleRate,
              std::uint16_t channels = defaultChannels);

    const char* data() const { return bytes.data(); }

    // Both size fields are 32-bit, and the RIFF chunk size adds 36 to the data size.
    static bool fits(std::uint64_t dataSize) { return dataSize <= 0xFFFFFFFFull - 36; }

    // Whether the bytes begin as a RIFF WAVE file does.
    static bool startsWavFile(std::string_view bytes);

private:
    std::array<char, size> bytes{};
};
