#include "mainwindow/WindowTexts.h"

#include <array>

namespace {

struct WindowTextRow {
    const char* key;
    std::array<const char*, 3> texts; // English, Polish, Chinese
};

// {0} is a model type or provider name, {1} the place in the settings window (from the main table's own texts).
const WindowTextRow rows[] = {
    {"no_model_hint",
     {"No model of the type “{0}” has been added yet. Add one in {1}, where you can choose from the provider's list.",
      "Nie dodano jeszcze żadnego modelu typu „{0}”. Dodaj go w: {1}, gdzie można go wybrać z listy dostawcy.",
      "尚未添加“{0}”类型的模型。请在“{1}”中添加，可从提供商的列表中选择。"}},
    {"no_api_key_hint",
     {"No API key for {0} has been saved, so this model cannot answer. Add the key in {1}.",
      "Nie zapisano klucza API dla {0}, więc ten model nie może odpowiedzieć. Dodaj klucz w: {1}.",
      "尚未保存 {0} 的 API 密钥，因此该模型无法回复。请在“{1}”中添加密钥。"}},
    // The visible caption of this entry has no text of its own; screen readers still need a name.
    {"output_compression_name", {"Output compression (%)", "Kompresja obrazu (%)", "输出压缩率 (%)"}},
    // An attached file that was sent with replacement characters for the bytes that are not UTF-8.
    {"attachment_text_repaired",
     {"Parts of this file are not UTF-8 text; they were sent as replacement characters (\uFFFD).",
      "Części tego pliku nie są tekstem UTF-8; wysłano je jako znaki zastępcze (\uFFFD).",
      "此文件的部分内容不是 UTF-8 文本，已作为替换字符（\uFFFD）发送。"}},
    // A compression entry whose text is not a percentage; {0} is the number a request carries meanwhile.
    {"compression_not_a_percentage",
     {"Not a whole number from 0 to 100: {0} is sent instead.",
      "To nie jest liczba całkowita od 0 do 100: zamiast niej wysyłana jest wartość {0}.",
      "这不是 0 到 100 之间的整数：将改为发送 {0}。"}},
};

} // namespace

std::string getExtraWindowText(int languagePosition, const std::string& key) {
    const std::string code = AppTexts::languageCode(languagePosition);
    const std::size_t slot = code == "pl" ? 1 : code == "zh" ? 2 : 0;
    for (const auto& row : rows) {
        if (key == row.key) {
            return row.texts[slot];
        }
    }
    return {};
}

std::vector<std::string> getExtraWindowTextKeys() {
    std::vector<std::string> keys;
    for (const auto& row : rows) {
        keys.emplace_back(row.key);
    }
    return keys;
}

std::string getWindowText(const AppTexts& texts, int languagePosition, const std::string& key) {
    std::string found = texts.getText(languagePosition, key);
    return found.empty() ? getExtraWindowText(languagePosition, key) : found;
}

std::string fillPlaceholders(const std::string& text, const std::vector<std::string>& values) {
    std::string result;
    std::array<bool, 10> filled{};
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '{' && at + 2 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '9' &&
            text[at + 2] == '}') {
            const auto index = static_cast<std::size_t>(text[at + 1] - '0');
            if (index < values.size() && !filled[index]) {
                filled[index] = true;
                result += values[index];
                at += 3;
                continue;
            }
        }
        result += text[at];
        ++at;
    }
    return result;
}
