/*
 * Sorts model ids into families by prefix, word or exact name, and derives from that which options
 * and voices apply. The size and quality checks compare a version parsed from the id as a (major,
 * minor) pair, so later versions pass too. The speech checks also look at the provider, where an
 * unset one counts as not Gemini.
 */
#include "communication/ModelFamilies.h"

#include "text/ProviderTraits.h"

#include <glib.h>

#include <utility>

namespace {

// The version of a GPT image model as (major, minor), (0, 0) when its id carries none.
std::pair<int, int> gptImageVersion(const std::string& modelId) {
    constexpr std::string_view prefix = "gpt-image-";
    if (modelId.rfind(prefix, 0) != 0) {
        return {0, 0};
    }
    std::size_t at = prefix.size();
    const auto number = [&modelId, &at]() {
        int value = 0;
        // Stopping once value reaches 1000 limits it to four digits, so a long run of digits
        // cannot overflow the int.
        for (; at < modelId.size() && g_ascii_isdigit(modelId[at]) && value < 1000; ++at) {
            value = value * 10 + (modelId[at] - '0');
        }
        return value;
    };
    const int major = number();
    int minor = 0;
    // A dot counts only with a digit behind it: "gpt-image-2.5-flare" gives (2, 5), while
    // "gpt-image-2-2026-04-21" stops at the hyphen and gives (2, 0).
    if (at + 1 < modelId.size() && modelId[at] == '.' && g_ascii_isdigit(modelId[at + 1])) {
        ++at;
        minor = number();
    }
    return {major, minor};
}

} // namespace

bool isGptImageModel(const std::string& modelId) {
    return modelId.rfind("gpt-image", 0) == 0;
}

bool takesLargeImageSizes(const std::string& modelId) {
    return gptImageVersion(modelId) >= std::pair(2, 0);
}

bool takesHighestImageQualities(const std::string& modelId) {
    return gptImageVersion(modelId) >= std::pair(2, 5);
}

bool isImagenModel(const std::string& modelId) {
    return modelId.find("imagen") != std::string::npos;
}

bool isPlainOpenAISpeechModel(const std::string& modelId, std::optional<Provider> provider) {
    return (modelId == "tts-1" || modelId == "tts-1-hd") && provider != Provider::Gemini;
}

bool isRealtimeSpeechModel(const std::string& modelId, std::optional<Provider> provider) {
    return modelId.rfind("gpt-realtime", 0) == 0 && provider != Provider::Gemini;
}

VoiceList speechVoiceList(const std::string& modelId, std::optional<Provider> provider) {
    // Tested first, because the Realtime list takes precedence over the provider's own.
    if (isRealtimeSpeechModel(modelId, provider)) {
        return VoiceList::OpenAIRealtime;
    }
    return provider ? providerTraits(*provider).voices : VoiceList::OpenAI;
}
