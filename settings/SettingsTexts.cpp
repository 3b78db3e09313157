#include "settings/SettingsTexts.h"

#include "text/AppTexts.h"

#include <array>

namespace {

struct SettingsTextRow {
    const char* key;
    std::array<const char*, 3> texts; // English, Polish, Chinese
};

const SettingsTextRow rows[] = {
    {"openai_base_url", {"OpenAI address", "Adres OpenAI", "OpenAI 地址"}},
    {"anthropic_base_url", {"Anthropic address", "Adres Anthropic", "Anthropic 地址"}},
    {"gemini_base_url", {"Gemini address", "Adres Gemini", "Gemini 地址"}},
    {"base_url_note",
     {"Service addresses. Leave a field empty to use the service's own address.",
      "Adresy usług. Pozostaw pole puste, aby użyć adresu samej usługi.", "服务地址。留空则使用该服务的默认地址。"}},
    {"model_name_invalid_characters",
     {"The model custom name and the model name cannot contain \",\", \"=\" or line breaks.",
      "Nazwa niestandardowa modelu i nazwa modelu nie mogą zawierać znaków \",\", \"=\" ani podziałów wiersza.",
      "模型自定义名称和模型名称不能包含“,”、“=”或换行符。"}},
    {"api_key_not_stored",
     {"The system keyring could not store the key. Please unlock the keyring and try again.",
      "Systemowy pęk kluczy nie mógł zapisać klucza. Odblokuj pęk kluczy i spróbuj ponownie.",
      "系统密钥环无法保存该密钥。请解锁密钥环后重试。"}},
};

} // namespace

std::string getSettingsText(int languagePosition, const std::string& key) {
    const std::string code = AppTexts::languageCode(languagePosition);
    const std::size_t slot = code == "pl" ? 1 : code == "zh" ? 2 : 0;
    for (const auto& row : rows) {
        if (key == row.key)
            return row.texts[slot];
    }
    return {};
}

std::vector<std::string> getSettingsTextKeys() {
    std::vector<std::string> keys;
    for (const auto& row : rows)
        keys.emplace_back(row.key);
    return keys;
}
