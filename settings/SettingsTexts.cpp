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
    {"choose_from_provider_list",
     {"Choose from the provider's list", "Wybierz z listy dostawcy", "从提供商列表中选择"}},
    {"model_list_search", {"Search models", "Szukaj modeli", "搜索模型"}},
    {"model_list_loading",
     {"Asking the provider for its models…", "Pobieranie listy modeli od dostawcy…", "正在向提供商获取模型列表…"}},
    {"model_list_empty",
     {"The provider lists no models.", "Dostawca nie podaje żadnych modeli.", "提供商没有列出任何模型。"}},
    {"model_list_registered", {"registered", "zarejestrowany", "已注册"}},
    {"model_list_no_key",
     {"No API key for {1} has been saved. Add it under API keys, or type the model id.",
      "Nie zapisano klucza API dla {1}. Dodaj go w sekcji Klucze API albo wpisz identyfikator modelu.",
      "尚未保存 {1} 的 API 密钥。请在“API 密钥”中添加，或直接输入模型 ID。"}},
    {"model_list_failed",
     {"The list could not be loaded: {1}", "Nie udało się wczytać listy: {1}", "无法加载列表：{1}"}},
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
