#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the media type of a speech reply's audio says about its bytes, read without regard to case:
// "audio/wav" and "audio/x-wav" are a whole WAV file; "audio/l16" and "audio/pcm" are bare 16-bit samples
// at the rate= and with the channels= of their parameters (24000 Hz mono when they give none); anything
// else, and a parameter out of range, is a type the program cannot save.
class AudioMimeType {
public:
    enum class Kind { WavFile, Samples, Unsupported };

    explicit AudioMimeType(std::string_view mimeType);

    Kind kind() const { return audioKind; }
    std::uint32_t sampleRate() const { return rate; }
    std::uint16_t channels() const { return channelCount; }

private:
    Kind audioKind = Kind::Unsupported;
    std::uint32_t rate = 24000;
    std::uint16_t channelCount = 1;
};
