#pragma once

#include "text/ProviderTraits.h"

#include <map>
#include <string>
#include <vector>

// The fixed lists the interface and the request code index by position. Positions of these lists are stored in
// the settings files, so the order of every list is part of the saved data and must never change.
class AppCatalog {
public:
    AppCatalog();

    std::vector<std::string> interfaceLanguages;
    std::vector<std::string> translationLanguages;
    std::vector<std::string> roleIds;
    std::vector<std::string> openaiAudioExtensions;
    std::vector<std::string> geminiAudioExtensions;
    std::vector<std::string> apiKeyNames;
    std::vector<std::string> modelTypes;
    std::vector<std::string> imageExtensions;
    std::vector<std::string> providers;
    std::vector<std::string> licensePages;
    std::vector<std::string> dalle2Sizes;
    std::vector<std::string> dalle3Sizes;
    std::vector<std::string> gptImage1Sizes;
    std::vector<std::string> dalle2Qualities;
    std::vector<std::string> dalle3Qualities;
    std::vector<std::string> gptImage1Qualities;
    std::vector<std::string> dalle3Styles;
    std::vector<std::string> gptImage1Backgrounds;
    std::vector<std::string> imagenAspectRatios;
    std::vector<std::string> imagenWatermarkValues;
    std::vector<std::string> gptImage2Sizes;      // gpt-image-2 and later
    std::vector<std::string> gptImage25Qualities; // gpt-image-2.5 and later
    std::vector<std::string> geminiImageSizes;
    // Voice id -> display name; std::map keeps byte order of the ids, which is the stored voice position.
    std::map<std::string, std::string> openaiVoices;
    std::map<std::string, std::string> geminiVoices;
    std::map<std::string, std::string> openaiRealtimeVoices;

    // The item at a position of one of the lists above; throws std::out_of_range outside the list (callers clamp
    // stored positions first).
    static const std::string& itemAt(const std::vector<std::string>& list, int position);

    // Voice id at a position of the provider's voice map ("google_gemini" -> Gemini, anything else -> OpenAI);
    // the empty text when the position is outside the map.
    std::string getVoiceIdAt(const std::string& providerId, int position) const;
    // Display names of the provider's voices, in map order.
    std::vector<std::string> getVoiceDisplayNames(const std::string& providerId) const;
    // The same for a voice list named directly (a model's list can differ from its provider's).
    std::string getVoiceIdAt(VoiceList list, int position) const;
    std::vector<std::string> getVoiceDisplayNames(VoiceList list) const;
    // The text key naming what a role produces: "translation", "modified_text", "written_text" or "text".
    std::string getOutputKind(const std::string& roleId) const;

private:
    const std::map<std::string, std::string>& voicesOf(VoiceList list) const;
    static VoiceList voiceListOf(const std::string& providerId);
};
