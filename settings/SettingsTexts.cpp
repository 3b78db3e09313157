/*
 * Looks up interface texts by language position and key in one constant table. The position
 * becomes a language code, the code a slot in the row's three texts, and the rows are then
 * searched from the top for the key. A key without a row gives an empty string, which lets the
 * caller tell that the text is not here. Some texts hold a {0}, which is returned unfilled. The
 * key list is read from the same rows, so the two cannot differ.
 */
#include "settings/SettingsTexts.h"

#include "text/AppTexts.h"

#include <array>

namespace {

// One key with its wording in each language. The array has exactly three slots, so a fourth
// wording does not compile, but a forgotten one does: it becomes a null pointer, from which
// getSettingsText would build a std::string. A new row therefore needs all three.
struct SettingsTextRow {
    const char* key;
    std::array<const char*, 3> texts; // English, Polish, Chinese
};

// Keys must be unique: the search stops at the first match, so a second row with the same key
// would not be found but would still be listed by getSettingsTextKeys. The texts are literals, so
// the pointers stay valid for the whole run.
const SettingsTextRow rows[] = {
    {"openai_base_url", {"OpenAI address", "Adres OpenAI", "OpenAI 地址"}},
    {"anthropic_base_url", {"Anthropic address", "Adres Anthropic", "Anthropic 地址"}},
    {"gemini_base_url", {"Gemini address", "Adres Gemini", "Gemini 地址"}},
    {"base_url_note",
     {"Service addresses. Leave a field empty to use the service's own address.",
      "Adresy usług. Pozostaw pole puste, aby użyć adresu samej usługi.", "服务地址。留空则使用该服务的默认地址。"}},
    {"base_url_unusable",
     {"This address is not used: the service's own address is. Use https, or plain http only for this computer or "
      "the local network (10.x, 172.16-31.x, 192.168.x, fc00::/7, names ending in .local).",
      "Ten adres nie jest używany; używany jest adres samej usługi. Użyj https albo zwykłego http tylko dla tego "
      "komputera lub sieci lokalnej (10.x, 172.16-31.x, 192.168.x, fc00::/7, nazwy kończące się na .local).",
      "此地址不会被使用，将使用该服务的默认地址。请使用 https；普通 http 仅限本机或局域网（10.x、172.16-31.x、"
      "192.168.x、fc00::/7、以 .local 结尾的名称）。"}},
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
    // {0} is the provider's name.
    {"model_list_no_key",
     {"No API key for {0} has been saved. Add it under API keys, or type the model id.",
      "Nie zapisano klucza API dla {0}. Dodaj go w sekcji Klucze API albo wpisz identyfikator modelu.",
      "尚未保存 {0} 的 API 密钥。请在“API 密钥”中添加，或直接输入模型 ID。"}},
    // {0} is what the service or the connection said.
    {"model_list_failed",
     {"The list could not be loaded: {0}", "Nie udało się wczytać listy: {0}", "无法加载列表：{0}"}},
    {"model_list_unreadable",
     {"The provider's answer is not a model list: {0}", "Odpowiedź dostawcy nie jest listą modeli: {0}",
      "提供商的回复不是模型列表：{0}"}},
    {"api_key_checking",
     {"Asking the keyring\u2026 If it asks for its password, enter it in the keyring's own window.",
      "Odpytywanie pęku kluczy\u2026 Jeśli poprosi o hasło, wpisz je w jego własnym oknie.",
      "正在查询密钥环\u2026 如果它要求输入密码，请在密钥环自己的窗口中输入。"}},
    {"api_key_kept_in_keyring",
     {"It is kept in the system keyring.", "Jest przechowywany w systemowym pęku kluczy.", "它保存在系统密钥环中。"}},
    {"api_key_from_environment",
     {"This key is taken from the environment variable {0}; it is not saved. Enter a key here to keep one in the "
      "keyring.",
      "Ten klucz pochodzi ze zmiennej środowiskowej {0}; nie jest zapisany. Wpisz tu klucz, aby przechowywać go w "
      "pęku kluczy.",
      "此密钥取自环境变量 {0}，并未保存。在此输入密钥即可将其保存到密钥环中。"}},
    {"api_key_in_settings_file",
     {"This key is kept in the settings file Parlavox.ini, because no keyring is running.",
      "Ten klucz jest przechowywany w pliku ustawień Parlavox.ini, ponieważ nie działa żaden pęk kluczy.",
      "由于没有运行中的密钥环，此密钥保存在设置文件 Parlavox.ini 中。"}},
    {"api_key_in_settings_file_keyring_running",
     {"This key is kept in the settings file Parlavox.ini, not in the keyring. Enter it again with Modify to move "
      "it into the keyring.",
      "Ten klucz jest przechowywany w pliku ustawień Parlavox.ini, a nie w pęku kluczy. Wpisz go ponownie przez "
      "Modyfikuj, aby przenieść go do pęku kluczy.",
      "此密钥保存在设置文件 Parlavox.ini 中，而不在密钥环中。点击“修改”重新输入即可将其移入密钥环。"}},
    {"api_key_keyring_locked",
     {"The keyring is locked, so this key cannot be read. Unlock the keyring, or enter the key again.",
      "Pęk kluczy jest zablokowany, więc nie można odczytać tego klucza. Odblokuj pęk kluczy albo wpisz klucz "
      "ponownie.",
      "密钥环已锁定，无法读取此密钥。请解锁密钥环，或重新输入密钥。"}},
    {"api_key_not_removed",
     {"The system keyring could not remove the key. Please unlock the keyring and try again.",
      "Systemowy pęk kluczy nie mógł usunąć klucza. Odblokuj pęk kluczy i spróbuj ponownie.",
      "系统密钥环无法删除该密钥。请解锁密钥环后重试。"}},
    {"output_file_type", {"File type", "Typ pliku", "文件类型"}},
};

} // namespace

std::string getSettingsText(int languagePosition, const std::string& key) {
    // Going through the language code leaves the order of the languages to AppTexts; this table
    // depends on the codes, not on the positions.
    const std::string code = AppTexts::languageCode(languagePosition);
    // "pl" gives slot 1, "zh" slot 2 and any other code slot 0, so an unrecognised language reads
    // English. The slots must follow the order of the texts in SettingsTextRow.
    const std::size_t slot = code == "pl" ? 1 : code == "zh" ? 2 : 0;
    for (const auto& row : rows) {
        // The left side is a std::string, so this compares characters and not pointers.
        if (key == row.key)
            return row.texts[slot];
    }
    return {};
}

std::vector<std::string> getSettingsTextKeys() {
    std::vector<std::string> keys;
    // A std::string is built from each literal, so the caller owns copies.
    for (const auto& row : rows)
        keys.emplace_back(row.key);
    return keys;
}
