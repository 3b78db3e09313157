/*
 * Copies the rows of the interface text table into a hash map from key to an array of
 * translations, and answers lookups by key and language position. The localized name lists are
 * made by using the catalogue's ids themselves as keys.
 */
#include "text/AppTexts.h"

#include "text/UiTextTable.h"

AppTexts::AppTexts() {
    const auto rows = uiTextRows();
    table.reserve(rows.size());
    // The array order en, pl, zh is what languageSlot indexes. For a repeated key, emplace keeps
    // the first row.
    for (const UiTextRow& row : rows)
        table.emplace(row.key, std::array<std::string, languageCount>{row.en, row.pl, row.zh});
}

std::size_t AppTexts::languageSlot(int languagePosition) {
    // Any other position, negative ones included, becomes slot 0, so the array index stays in
    // range.
    return (languagePosition == 1 || languagePosition == 2) ? static_cast<std::size_t>(languagePosition) : 0;
}

std::string AppTexts::languageCode(int languagePosition) {
    static const char* const codes[languageCount] = {"en", "pl", "zh"};
    return codes[languageSlot(languagePosition)];
}

std::string AppTexts::getText(int languagePosition, const std::string& key) const {
    const auto it = table.find(key);
    if (it == table.end())
        return {};
    return it->second[languageSlot(languagePosition)];
}

std::vector<std::string> AppTexts::getKeys() const {
    std::vector<std::string> keys;
    // Read from the rows because the hash map does not keep their order.
    for (const UiTextRow& row : uiTextRows())
        keys.emplace_back(row.key);
    return keys;
}

std::vector<std::string> AppTexts::localize(int languagePosition, const std::vector<std::string>& ids) const {
    std::vector<std::string> texts;
    texts.reserve(ids.size());
    // An unknown id adds an empty text, which keeps positions equal to those of the id list.
    for (const auto& id : ids)
        texts.push_back(getText(languagePosition, id));
    return texts;
}

std::vector<std::string> AppTexts::getLocalizedRoleNames(int languagePosition) const {
    return localize(languagePosition, catalog.roleIds);
}

std::vector<std::string> AppTexts::getLocalizedApiKeyNames(int languagePosition) const {
    return localize(languagePosition, catalog.apiKeyNames);
}

std::vector<std::string> AppTexts::getLocalizedProviderNames(int languagePosition) const {
    return localize(languagePosition, catalog.providers);
}

std::vector<std::string> AppTexts::getLocalizedModelTypeNames(int languagePosition) const {
    return localize(languagePosition, catalog.modelTypes);
}

std::vector<std::string> AppTexts::getLocalizedLicensePageNames(int languagePosition) const {
    return localize(languagePosition, catalog.licensePages);
}
