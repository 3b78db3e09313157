// The model catalogue of AppConfig: eight comma lists in the main settings file.
#include "config/AppConfig.h"
#include "text/ProviderTraits.h"

#include <algorithm>

namespace {

// Items of a provider or type list; empty and blank items are dropped, the others kept as they are.
std::vector<std::string> readIdList(const AppConfig& config, const std::string& key) {
    std::vector<std::string> items = splitText(config.getValue(key), ',');
    // Blankness is judged on a trimmed copy while a kept item retains its spaces, so " a" and "a"
    // stay two different ids for the exact comparisons below.
    std::erase_if(items, [](const std::string& item) { return trimText(item).empty(); });
    return items;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

void appendOnce(std::vector<std::string>& list, const std::string& item) {
    if (!contains(list, item)) {
        list.push_back(item);
    }
}

// The list a provider or type id names, or nullptr for an unknown id.
std::vector<std::string>* providerList(ProviderModelLists& lists, const std::string& providerId) {
    // The result points into the caller's lists: a change through it lands there, and it must not
    // outlive them. Nothing is stored until the caller saves the lists.
    const ProviderTraits* provider = findProviderTraits(providerId);
    return provider != nullptr ? &lists.of(provider->provider) : nullptr;
}

std::vector<std::string>* typeList(TypeModelLists& lists, const std::string& typeId) {
    const std::optional<ModelType> type = findModelType(typeId);
    return type ? &lists.of(*type) : nullptr;
}

// Erases every equal item, so duplicates left by outside edits go as well.
void removeAll(std::vector<std::string>& list, const std::string& item) {
    std::erase(list, item);
}

bool containsText(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

} // namespace

ModelNameLists AppConfig::getModelNameLists() const {
    ModelNameLists lists;
    std::string customNames = getValue(settings_keys::aiModelCustomNames);
    // Without stored custom names both lists come back empty, even when model ids are stored.
    if (customNames.empty()) {
        return lists;
    }
    // Blank items are not filtered out here, unlike in readIdList: dropping one would shift every
    // later name against its id.
    lists.customNames = splitText(customNames, ',');
    lists.modelNames = splitText(getValue(settings_keys::aiModelNames), ',');
    // After outside edits the lists may differ in length; only positions present in both are models.
    std::size_t count = std::min(lists.customNames.size(), lists.modelNames.size());
    // Three names and two ids give a count of 2, so the third name is left out; a later addModel
    // then writes the shortened lists back.
    lists.customNames.resize(count);
    lists.modelNames.resize(count);
    return lists;
}

std::string AppConfig::getChosenModelOfType(ModelType type) const {
    TypeModelLists types = getTypeModelLists();
    const std::vector<std::string>& ids = types.of(type);
    // The main window's model list for the type: catalogue order, only the ids of the type.
    std::vector<std::string> listed;
    for (const std::string& modelId : getModelNameLists().modelNames) {
        if (contains(ids, modelId)) {
            listed.push_back(modelId);
        }
    }
    // No position is valid in an empty list, so this has to return before the subscript below.
    if (listed.empty()) {
        return {};
    }
    // The saved index counts within the filtered list: with a, b and c in the catalogue and only a
    // and c of the type, index 1 means c. The subscript is unchecked and relies on getPosition
    // giving 0 to size - 1.
    return listed[getPosition(settings_keys::modelIndexKey(type), static_cast<int>(listed.size()))];
}

ProviderModelLists AppConfig::getProviderModelLists() const {
    return {readIdList(*this, settings_keys::openaiModels), readIdList(*this, settings_keys::claudeAiModels),
            readIdList(*this, settings_keys::googleGeminiModels)};
}

TypeModelLists AppConfig::getTypeModelLists() const {
    return {readIdList(*this, settings_keys::textModels), readIdList(*this, settings_keys::ttsModels),
            readIdList(*this, settings_keys::imageGenerationModels)};
}

// An id in the lists of two providers belongs to the one that comes first in allProviderTraits;
// nullopt means that no list holds it.
std::optional<Provider> AppConfig::getProviderOfModel(const std::string& modelId) const {
    ProviderModelLists lists = getProviderModelLists();
    for (const ProviderTraits& provider : allProviderTraits()) {
        if (contains(lists.of(provider.provider), modelId)) {
            return provider.provider;
        }
    }
    return std::nullopt;
}

// Goes through the types in the order of allModelTypes and takes the first list that holds the id;
// "" when none does.
std::string AppConfig::getTypeOfModel(const std::string& modelId) const {
    TypeModelLists lists = getTypeModelLists();
    for (ModelType type : allModelTypes) {
        if (contains(lists.of(type), modelId)) {
            return std::string(modelTypeId(type));
        }
    }
    return {};
}

// Overwrites all three settings, so callers read the full lists first, change them and pass them
// back; a list left empty clears its setting.
void AppConfig::saveProviderModelLists(const ProviderModelLists& lists) const {
    setValue(settings_keys::openaiModels, joinTexts(lists.openai, ","));
    setValue(settings_keys::claudeAiModels, joinTexts(lists.claudeAi, ","));
    setValue(settings_keys::googleGeminiModels, joinTexts(lists.googleGemini, ","));
}

void AppConfig::saveTypeModelLists(const TypeModelLists& lists) const {
    setValue(settings_keys::textModels, joinTexts(lists.text, ","));
    setValue(settings_keys::ttsModels, joinTexts(lists.tts, ","));
    setValue(settings_keys::imageGenerationModels, joinTexts(lists.imageGeneration, ","));
}

void AppConfig::addModel(const std::string& customName, const std::string& modelId, const std::string& providerId,
                         const std::string& typeId) const {
    // Appending to the lists as read (not to the raw values) keeps the new name and id at the same position
    // even when outside edits left the stored lists of different lengths.
    ModelNameLists names = getModelNameLists();
    // The pair is added without a check for duplicates, so one id may stand in the catalogue under
    // two names, while appendOnce below keeps it once per provider or type list.
    names.customNames.push_back(customName);
    names.modelNames.push_back(modelId);
    setValue(settings_keys::aiModelCustomNames, joinTexts(names.customNames, ","));
    setValue(settings_keys::aiModelNames, joinTexts(names.modelNames, ","));

    ProviderModelLists providers = getProviderModelLists();
    // An unknown provider id adds the model to no provider list; the lists are saved all the same.
    if (std::vector<std::string>* list = providerList(providers, providerId)) {
        appendOnce(*list, modelId);
    }
    saveProviderModelLists(providers);

    TypeModelLists types = getTypeModelLists();
    if (std::vector<std::string>* list = typeList(types, typeId)) {
        appendOnce(*list, modelId);
    }
    saveTypeModelLists(types);
}

void AppConfig::modifyModel(int position, const std::string& customName, const std::string& modelId,
                            const std::string& providerId, const std::string& typeId) const {
    ModelNameLists names = getModelNameLists();
    // One check covers both lists because getModelNameLists gives them equal length; a bad
    // position returns before anything is written.
    if (position < 0 || static_cast<std::size_t>(position) >= names.modelNames.size()) {
        return;
    }
    // Copied, because the element is overwritten just below and the old id is still needed to
    // clean the other lists.
    const std::string oldId = names.modelNames[position];
    names.customNames[position] = customName;
    names.modelNames[position] = modelId;
    setValue(settings_keys::aiModelCustomNames, joinTexts(names.customNames, ","));
    setValue(settings_keys::aiModelNames, joinTexts(names.modelNames, ","));

    ProviderModelLists providers = getProviderModelLists();
    // The old id leaves every provider list before the new one is added. In the reverse order, an
    // edit that keeps the id would remove the entry it had just made. An unchanged id therefore
    // moves to the end of its list.
    for (std::vector<std::string>* list : {&providers.openai, &providers.claudeAi, &providers.googleGemini}) {
        removeAll(*list, oldId);
    }
    if (std::vector<std::string>* list = providerList(providers, providerId)) {
        appendOnce(*list, modelId);
    }
    saveProviderModelLists(providers);

    TypeModelLists types = getTypeModelLists();
    for (std::vector<std::string>* list : {&types.text, &types.tts, &types.imageGeneration}) {
        removeAll(*list, oldId);
    }
    if (std::vector<std::string>* list = typeList(types, typeId)) {
        appendOnce(*list, modelId);
    }
    saveTypeModelLists(types);
}

void AppConfig::removeModel(int position) const {
    ModelNameLists names = getModelNameLists();
    if (position < 0 || static_cast<std::size_t>(position) >= names.modelNames.size()) {
        return;
    }
    const std::string oldId = names.modelNames[position];
    // Both erasures use the same position, so each later name still lines up with its id.
    names.customNames.erase(names.customNames.begin() + position);
    names.modelNames.erase(names.modelNames.begin() + position);
    setValue(settings_keys::aiModelCustomNames, joinTexts(names.customNames, ","));
    setValue(settings_keys::aiModelNames, joinTexts(names.modelNames, ","));

    ProviderModelLists providers = getProviderModelLists();
    for (std::vector<std::string>* list : {&providers.openai, &providers.claudeAi, &providers.googleGemini}) {
        removeAll(*list, oldId);
    }
    saveProviderModelLists(providers);

    TypeModelLists types = getTypeModelLists();
    for (std::vector<std::string>* list : {&types.text, &types.tts, &types.imageGeneration}) {
        removeAll(*list, oldId);
    }
    saveTypeModelLists(types);
}

std::string AppConfig::guessProviderFromNames(const std::string& customName, const std::string& modelId) {
    const std::string name = asciiLower(customName);
    const std::string id = asciiLower(modelId);
    // The tests run in a fixed order and the first hit decides: the name "GPT or Claude" gives
    // OpenAI. "dall-e" is looked for in the id alone, as "imagen" is further down.
    if (containsText(name, "openai") || containsText(name, "gpt") || containsText(id, "openai") ||
        containsText(id, "gpt") || containsText(id, "dall-e")) {
        return std::string(providerTraits(Provider::OpenAI).id);
    }
    if (containsText(name, "claude") || containsText(id, "claude")) {
        return std::string(providerTraits(Provider::Anthropic).id);
    }
    if (containsText(name, "gemini") || containsText(id, "gemini") || containsText(id, "imagen")) {
        return std::string(providerTraits(Provider::Gemini).id);
    }
    // Nothing recognised gives "", which providerList would treat like any other unknown id.
    return {};
}
