#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The 44-byte RIFF header in front of linear PCM samples, as every WAV file the program writes has it.
inline constexpr std::size_t kPcmWavHeaderSize = 44;
// Both size fields are 32-bit, and the RIFF chunk size adds 36 to the data size.
inline constexpr std::uint64_t kPcmWavMaxDataSize = 0xFFFFFFFFull - 36;

// The header for dataSize bytes of 16-bit little-endian samples; dataSize must not exceed kPcmWavMaxDataSize.
std::array<char, kPcmWavHeaderSize> makePcmWavHeader(std::uint32_t dataSize, std::uint32_t sampleRate = 24000,
                                                     std::uint16_t channelCount = 1);
