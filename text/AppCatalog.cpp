/*
 * Fills the lists of choices and the voice maps once in the constructor, and answers lookups by
 * position. Roles, providers and model types come from the shared trait tables, the rest is
 * written out here. Voice lookups first turn a provider id into a VoiceList and then pick one of
 * three maps, so ids and display names are read in the same order.
 */
#include "text/AppCatalog.h"

#include "text/ProviderTraits.h"
#include "text/RoleTraits.h"

#include <iterator>
#include <stdexcept>

AppCatalog::AppCatalog() {
    interfaceLanguages = {"English", "polski", "汉语"};
    translationLanguages = {"English", "polski", "汉语"};
    // The order of the trait table becomes the order of the positions, so moving a role there
    // moves it here too.
    for (const RoleTraits& role : allRoleTraits())
        roleIds.emplace_back(role.id);
    openaiAudioExtensions = {".mp3", ".wav", ".flac", ".aac", ".opus", ".pcm"};
    geminiAudioExtensions = {".wav"};
    // Both lists grow in the same loop, so a position means the same provider in each: 0 is
    // "openai_api_key" and "openai".
    for (const ProviderTraits& provider : allProviderTraits()) {
        apiKeyNames.emplace_back(provider.apiKeyName);
        providers.emplace_back(provider.id);
    }
    for (ModelType type : allModelTypes)
        modelTypes.emplace_back(modelTypeId(type));
    imageExtensions = {".png", ".webp", ".jpg", ".gif", ".bmp", ".tiff", ".ico"};
    licensePages = {"app_license", "library_licenses"};
    dalle2Sizes = {"256x256", "512x512", "1024x1024"};
    dalle3Sizes = {"1024x1024", "1792x1024", "1024x1792"};
    gptImage1Sizes = {"auto", "1024x1024", "1536x1024", "1024x1536"};
    dalle2Qualities = {"standard"};
    dalle3Qualities = {"standard", "hd"};
    gptImage1Qualities = {"auto", "high", "medium", "low"};
    dalle3Styles = {"vivid", "natural"};
    gptImage1Backgrounds = {"auto", "transparent", "opaque"};
    imagenAspectRatios = {"1:1", "3:4", "4:3", "16:9", "9:16"};
    imagenWatermarkValues = {"false", "true"};
    // The later GPT image models' lists start with gpt-image-1's, so a saved position means the same choice.
    gptImage2Sizes = gptImage1Sizes;
    // Added at the end, so positions 0 to 3 keep their meaning and "2048x2048" becomes 4.
    gptImage2Sizes.insert(gptImage2Sizes.end(), {"2048x2048", "2048x1152", "1152x2048", "3840x2160", "2160x3840"});
    gptImage25Qualities = gptImage1Qualities;
    // "xhigh" and "max" take positions 4 and 5, after the four shared with gpt-image-1.
    gptImage25Qualities.insert(gptImage25Qualities.end(), {"xhigh", "max"});
    geminiImageSizes = {"1K", "2K", "4K"};
    // Positions are the byte order of the ids (the map order), not the order written here.
    openaiVoices = {
        {"alloy", "Alloy"}, {"ash", "Ash"},         {"ballad", "Ballad"}, {"coral", "Coral"},
        {"echo", "Echo"},   {"fable", "Fable"},     {"nova", "Nova"},     {"onyx", "Onyx"},
        {"sage", "Sage"},   {"shimmer", "Shimmer"}, {"verse", "Verse"},
    };
    // The Realtime models' voices, which differ from those of /v1/audio/speech.
    openaiRealtimeVoices = {
        {"alloy", "Alloy"}, {"ash", "Ash"},     {"ballad", "Ballad"}, {"cedar", "Cedar"},     {"coral", "Coral"},
        {"echo", "Echo"},   {"marin", "Marin"}, {"sage", "Sage"},     {"shimmer", "Shimmer"}, {"verse", "Verse"},
    };
    // The key is the voice id and the value the text shown for it. A new voice moves every later
    // one up by a position, since the map sorts by id.
    geminiVoices = {
        {"Achernar", "Achernar -- Soft"},
        {"Achird", "Achird -- Friendly"},
        {"Algenib", "Algenib -- Gravelly"},
        {"Algieba", "Algieba -- Smooth"},
        {"Alnilam", "Alnilam -- Firm"},
        {"Aoede", "Aoede -- Breezy"},
        {"Autonoe", "Autonoe -- Bright"},
        {"Callirrhoe", "Callirrhoe -- Easy-going"},
        {"Charon", "Charon -- Informative"},
        {"Despina", "Despina -- Smooth"},
        {"Enceladus", "Enceladus -- Breathy"},
        {"Erinome", "Erinome -- Clear"},
        {"Fenrir", "Fenrir -- Excitable"},
        {"Gacrux", "Gacrux -- Mature"},
        {"Iapetus", "Iapetus -- Clear"},
        {"Kore", "Kore -- Firm"},
        {"Laomedeia", "Laomedeia -- Upbeat"},
        {"Leda", "Leda -- Youthful"},
        {"Orus", "Orus -- Firm"},
        {"Puck", "Puck -- Upbeat"},
        {"Pulcherrima", "Pulcherrima -- Forward"},
        {"Rasalgethi", "Rasalgethi -- Informative"},
        {"Sadachbia", "Sadachbia -- Lively"},
        {"Sadaltager", "Sadaltager -- Knowledgeable"},
        {"Schedar", "Schedar -- Even"},
        {"Sulafat", "Sulafat -- Warm"},
        {"Umbriel", "Umbriel -- Easy-going"},
        {"Vindemiatrix", "Vindemiatrix -- Gentle"},
        {"Zephyr", "Zephyr -- Bright"},
        {"Zubenelgenubi", "Zubenelgenubi -- Casual"},
    };
}

// Throws for a position outside the list, unlike getVoiceIdAt, which returns an empty string. The
// result refers into the list passed in, so that list must outlive it.
const std::string& AppCatalog::itemAt(const std::vector<std::string>& list, int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= list.size())
        throw std::out_of_range("catalogue position out of range");
    return list[static_cast<std::size_t>(position)];
}

// An id without traits gets the OpenAI voices, so an unknown or empty provider still has a list to
// show.
VoiceList AppCatalog::voiceListOf(const std::string& providerId) {
    const ProviderTraits* provider = findProviderTraits(providerId);
    return provider != nullptr ? provider->voices : VoiceList::OpenAI;
}

const std::map<std::string, std::string>& AppCatalog::voicesOf(VoiceList list) const {
    switch (list) {
    case VoiceList::Gemini:
        return geminiVoices;
    case VoiceList::OpenAIRealtime:
        return openaiRealtimeVoices;
    // Leaves the switch for the return below, which also serves a value that no case names.
    case VoiceList::OpenAI:
        break;
    }
    return openaiVoices;
}

// Goes through the same voiceListOf as getVoiceDisplayNames, so a position chosen among the names
// leads back to the matching id.
std::string AppCatalog::getVoiceIdAt(const std::string& providerId, int position) const {
    return getVoiceIdAt(voiceListOf(providerId), position);
}

std::vector<std::string> AppCatalog::getVoiceDisplayNames(const std::string& providerId) const {
    return getVoiceDisplayNames(voiceListOf(providerId));
}

std::string AppCatalog::getVoiceIdAt(VoiceList list, int position) const {
    const auto& voices = voicesOf(list);
    // The sign is tested before the cast to an unsigned type; an empty result tells the caller
    // that there is no such voice.
    if (position < 0 || static_cast<std::size_t>(position) >= voices.size())
        return {};
    // A map has no access by index, so the iterator walks there step by step: position 5 of the
    // Gemini voices is the sixth key, "Aoede".
    auto it = voices.begin();
    std::advance(it, position);
    return it->first;
}

// Collects the names in key order, so the name at index n belongs to the id that getVoiceIdAt
// returns for n.
std::vector<std::string> AppCatalog::getVoiceDisplayNames(VoiceList list) const {
    std::vector<std::string> names;
    for (const auto& [id, name] : voicesOf(list))
        names.push_back(name);
    return names;
}

// Has no check for unknown roles: roleTraits must return a usable entry for any id, and the kind
// is copied from it into a new string.
std::string AppCatalog::getOutputKind(const std::string& roleId) const {
    return std::string(roleTraits(roleId).outputKind);
}
