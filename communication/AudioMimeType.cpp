/*
 * Parses an audio media type once, in the constructor, into the kind, sample rate and channel
 * count that the getters return. The part before the first semicolon picks the kind, and the
 * parameters after it are read only for bare samples. The kind starts as Unsupported and becomes
 * Samples as the very last step, so a return anywhere before that rejects the type.
 */
#include "communication/AudioMimeType.h"

#include "config/TextHelpers.h"

#include <charconv>

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole decimal number within [low, high], without sign or blanks; 0 when it is none.
std::uint32_t numberIn(std::string_view text, std::uint32_t low, std::uint32_t high) {
    // A parameter value may be a quoted string, so "48000" with its quotes reads as 48000. The
    // size test keeps a lone quote from counting as both ends.
    if (!text.empty() && text.front() == '"' && text.back() == '"' && text.size() >= 2) {
        text = text.substr(1, text.size() - 2);
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test rejects trailing characters, as in 24000hz. 0 can mean failure because the
    // callers' lower bounds are above it.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return 0;
    }
    return value;
}

} // namespace

AudioMimeType::AudioMimeType(std::string_view mimeType) {
    const std::string lower = asciiLower(std::string(mimeType));
    std::string_view rest = lower;
    const auto semicolon = rest.find(';');
    const std::string_view essence = trimmed(rest.substr(0, semicolon));
    if (essence == "audio/wav" || essence == "audio/x-wav") {
        audioKind = Kind::WavFile;
        return;
    }
    if (essence != "audio/l16" && essence != "audio/pcm") {
        return;
    }
    rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    // "audio/L16;rate=48000;channels=2" takes two rounds and gives 48000 Hz with 2 channels.
    // Unknown parameters are passed over, and a repeated one overrides the earlier value.
    while (!rest.empty()) {
        const auto next = rest.find(';');
        const std::string_view parameter = trimmed(rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        const auto equals = parameter.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view name = trimmed(parameter.substr(0, equals));
        const std::string_view value = trimmed(parameter.substr(equals + 1));
        if (name == "rate") {
            rate = numberIn(value, 1000, 768000);
            if (rate == 0) {
                return;
            }
        } else if (name == "channels") {
            channelCount = static_cast<std::uint16_t>(numberIn(value, 1, 16));
            if (channelCount == 0) {
                return;
            }
        }
    }
    audioKind = Kind::Samples;
}
