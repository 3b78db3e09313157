#pragma once

#include "text/AppCatalog.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

// The built-in interface texts in English, Polish and Chinese, looked up by key and interface-language position.
// Filled once in the constructor and only read afterwards, so lookups need no lock.
class AppTexts {
public:
    AppTexts();

    // Position 1 is "pl", 2 is "zh", every other position is "en".
    static std::string languageCode(int languagePosition);

    // The text for the key in the selected language; the empty text for an unknown key.
    std::string getText(int languagePosition, const std::string& key) const;

    // Every key, in table order.
    std::vector<std::string> getKeys() const;

    // The localized names of the catalogue's id lists, same length and order as the lists.
    std::vector<std::string> getLocalizedRoleNames(int languagePosition) const;
    std::vector<std::string> getLocalizedApiKeyNames(int languagePosition) const;
    std::vector<std::string> getLocalizedProviderNames(int languagePosition) const;
    std::vector<std::string> getLocalizedModelTypeNames(int languagePosition) const;
    std::vector<std::string> getLocalizedLicensePageNames(int languagePosition) const;

private:
    static constexpr std::size_t languageCount = 3;

    std::vector<std::string> localize(int languagePosition, const std::vector<std::string>& ids) const;
    static std::size_t languageSlot(int languagePosition);

    AppCatalog catalog;
    std::unordered_map<std::string, std::array<std::string, languageCount>> table;
};
