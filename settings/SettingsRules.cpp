/*
 * Works out what the settings pages show and accept from plain values, with no state kept between
 * calls. The file type functions give lists that fileTypePosition can search; splitOutputPath
 * takes a path apart for display and joinOutputPath puts the parts together again. checkModelSave
 * and apiKeyMessageKey turn a situation into one result for the page to act on. Unknown positions
 * and providers fall back to a default instead of failing.
 */
#include "settings/SettingsRules.h"

#include "communication/ModelFamilies.h"
#include "text/ProviderTraits.h"

#include <glib.h>

#include <algorithm>
#include <array>

namespace settings_rules {

LabelWidths labelWidthsFor(int languagePosition) {
    static constexpr std::array<LabelWidths, 3> table = {{
        {80, 80, 110, 100, 120, 120}, // English
        {80, 95, 110, 100, 140, 140}, // Polish
        {80, 50, 110, 80, 100, 100},  // Chinese
    }};
    // A position is used as an index only once it is known to be 1 or 2, so -1 or 7 gives row 0
    // and not a read outside the table.
    return (languagePosition == 1 || languagePosition == 2) ? table[languagePosition] : table[0];
}

std::vector<std::string> speechFileTypes(const AppCatalog& catalog, std::optional<Provider> provider,
                                         const std::string& modelId) {
    // A Realtime model's speech is always written as a WAV file, whatever type the list would offer.
    if (isRealtimeSpeechModel(modelId, provider))
        return {".wav"};
    // A missing provider takes the OpenAI list too.
    return provider == Provider::Gemini ? catalog.geminiAudioExtensions : catalog.openaiAudioExtensions;
}

std::vector<std::string> imageFileTypes(const AppCatalog& catalog, std::optional<Provider> provider,
                                        const std::string& modelId) {
    if (provider == Provider::Gemini)
        return {".png", ".jpg"};
    if (provider == Provider::OpenAI)
        return isGptImageModel(modelId) ? std::vector<std::string>{".png", ".jpg", ".webp"}
                                        : std::vector<std::string>{".png", ".webp"};
    // Reached without a provider or with one that is neither Gemini nor OpenAI.
    return catalog.imageExtensions;
}

int fileTypePosition(const std::vector<std::string>& types, const std::string& format) {
    // With {".png", ".webp"}, "webp" becomes ".webp" and gives 1; "jpeg" becomes ".jpg", is not
    // found and gives 0.
    const std::string wanted = "." + (format == "jpeg" ? std::string("jpg") : format);
    const auto found = std::find(types.begin(), types.end(), wanted);
    return found == types.end() ? 0 : static_cast<int>(found - types.begin());
}

OutputPathParts splitOutputPath(const std::string& path) {
    OutputPathParts parts;
    const std::size_t slash = path.find_last_of(G_DIR_SEPARATOR);
    const std::string baseName = slash == std::string::npos ? path : path.substr(slash + 1);
    // A file directly under the root keeps "/" as its folder, where cutting at position 0 would
    // leave nothing: "/cat.png" gives "/" and "cat".
    if (slash != std::string::npos)
        parts.folder = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
    // Only the last extension goes: "a.tar.gz" gives "a.tar". The folder is already cut off, so a
    // dot in a folder name does not count.
    const std::size_t dot = baseName.rfind('.');
    parts.name = dot == std::string::npos ? baseName : baseName.substr(0, dot);
    return parts;
}

std::string joinOutputPath(const std::string& folder, const std::string& name, const std::string& type) {
    if (folder.empty() || name.empty() || type.empty())
        return {};
    const std::string fileName = name + type;
    // One separator is put between the parts even when the folder already ends with one.
    g_autofree gchar* joined = g_build_filename(folder.c_str(), fileName.c_str(), nullptr);
    return joined;
}

bool hasForbiddenNameCharacters(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return c == ',' || c == '=' || c == '\n' || c == '\r'; });
}

ModelSaveCheck checkModelSave(const ModelNameLists& lists, const std::string& customName, const std::string& modelId,
                              bool typeChosen, bool providerChosen, int skipPosition) {
    if (customName.empty() || modelId.empty() || !typeChosen)
        return ModelSaveCheck::Incomplete;
    if (!providerChosen)
        return ModelSaveCheck::MissingProvider;
    if (hasForbiddenNameCharacters(customName) || hasForbiddenNameCharacters(modelId))
        return ModelSaveCheck::ForbiddenCharacters;
    // The two lists may differ in length, so the loop runs over the longer and each lookup checks
    // its own bound.
    const std::size_t count = std::max(lists.customNames.size(), lists.modelNames.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (static_cast<int>(i) == skipPosition)
            continue;
        const bool sameName = i < lists.customNames.size() && lists.customNames[i] == customName;
        const bool sameId = i < lists.modelNames.size() && lists.modelNames[i] == modelId;
        if (sameName || sameId)
            return ModelSaveCheck::NameExists;
    }
    return ModelSaveCheck::Accepted;
}

std::string apiKeyMessageKey(int keyPosition, bool stored, bool replacing) {
    static constexpr std::array<std::array<const char*, 3>, 3> keys = {{
        {"openai_api_key_is_not_found", "openai_api_key_is_saved", "input_new_openai_api_key"},
        {"claudeai_api_key_is_not_found", "claudeai_api_key_is_saved", "input_new_claudeai_api_key"},
        {"gemini_api_key_is_not_found", "gemini_api_key_is_saved", "input_new_gemini_api_key"},
    }};
    const auto& row = keys[(keyPosition == 1 || keyPosition == 2) ? keyPosition : 0];
    // A key that is not stored wins over replacing.
    if (!stored)
        return row[0];
    return replacing ? row[2] : row[1];
}

} // namespace settings_rules
