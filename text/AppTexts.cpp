#include "text/AppTexts.h"

AppTexts::AppTexts() {}

std::size_t AppTexts::languageSlot(int languagePosition) {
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
    return {};
}

std::vector<std::string> AppTexts::localize(int languagePosition, const std::vector<std::string>& ids) const {
    std::vector<std::string> texts;
    texts.reserve(ids.size());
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
