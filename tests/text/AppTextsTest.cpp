/*
 * Checks the interface texts in their three languages, where position 0 is English, 1 Polish and 2
 * Chinese. Some tests sweep all keys for gaps, duplicates and differing placeholders; others pin
 * exact strings, the fallback for odd positions and the order of the localized lists. All of them
 * read one shared AppTexts object and none changes it.
 */
#include "text/AppTexts.h"

#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Built on the first call and kept for the rest of the run, so the tests don't load the texts
// again.
const AppTexts& texts() {
    static const AppTexts instance;
    return instance;
}

TEST(AppTexts, EveryKeyHasTextInAllThreeLanguages) {
    const std::vector<std::string> keys = texts().getKeys();
    // The exact count makes an added or removed key show up here; the number has to change
    // together with the keys.
    EXPECT_EQ(keys.size(), 201u);
    // A set drops repeated keys, so its size equals the vector's only when every key is unique.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "duplicate key";
    for (const auto& key : keys)
        for (int position = 0; position < 3; ++position)
            EXPECT_FALSE(texts().getText(position, key).empty()) << key << " at position " << position;
}

TEST(AppTexts, TextsAreStoredExactly) {
    struct Case {
        int position;
        const char* key;
        std::string expected;
    };
    // Blanks at the end, line breaks and quotation marks are part of the texts. "Files added: "
    // ends in a blank, while the Chinese text ends in a full-width colon without one.
    const Case cases[] = {
        {0, "selected_files_count", "Files added: "},
        {1, "selected_files_count", "Dodane pliki: "},
        {2, "selected_files_count", "已添加文件："},
        {0, "here_is_my", "Here is my "},
        {0, "openai_api_key_is_not_found",
         "The app cannot find your OpenAI API key. \nPlease input your OpenAI API key here."},
        {1, "claudeai_api_key_is_not_found",
         "Ponieważ aplikacja nie może znaleźć Twojego klucza API Claude AI, \nproszę wprowadź tutaj swój klucz API "
         "Claude AI."},
        {0, "enable_imagen_watermark", "Enable \"addWatermark\" for Imagen models"},
        {2, "enable_imagen_watermark", "为 Imagen 模型启用“addWatermark”参数"},
        {2, "user_message", "你有什么想法？"},
        {2, "text_characters_count", "文本有 {0} 字。"},
        {1, "speaker", "Mówca"},
        {0, "about", "Information"},
        {1, "ai_requirements", "Rola użytkownika"},
        {2, "timestamp", "时间戳"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts().getText(c.position, c.key), c.expected) << c.key << " at position " << c.position;
}

// A translation that drops or adds a slot would show a raw "{1}" or lose a value in that language.
TEST(AppTexts, EveryLanguageHasTheSamePlaceholders) {
    // Matches one digit in braces, so "{0}" counts as a slot and "{10}" does not.
    const std::regex placeholder(R"(\{\d\})");
    // A multiset ignores the order of the slots but counts repeats: "{1} {0}" equals "{0} {1}",
    // while "{0} {0}" differs from "{0}". Translations may therefore reorder their values.
    auto placeholders = [&](const std::string& text) {
        std::multiset<std::string> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
            found.insert(it->str());
        return found;
    };
    for (const std::string& key : texts().getKeys())
        for (int position = 1; position < 3; ++position)
            EXPECT_EQ(placeholders(texts().getText(position, key)), placeholders(texts().getText(0, key)))
                << key << " at position " << position;
}

TEST(AppTexts, AnyPositionOtherThanOneOrTwoReadsAsEnglish) {
    struct Case {
        int position;
        const char* code;
        const char* submit;
    };
    // Positions 3, 42, -1 and both ends of int must give the English code and text, so a position
    // out of range never leaves the interface blank.
    const Case cases[] = {{0, "en", "Submit"},       {1, "pl", "Prześlij"},    {2, "zh", "提交"},
                          {3, "en", "Submit"},       {-1, "en", "Submit"},     {42, "en", "Submit"},
                          {INT_MIN, "en", "Submit"}, {INT_MAX, "en", "Submit"}};
    for (const auto& c : cases) {
        EXPECT_EQ(AppTexts::languageCode(c.position), c.code) << c.position;
        EXPECT_EQ(texts().getText(c.position, "submit"), c.submit) << c.position;
    }
}

TEST(AppTexts, UnknownKeyGivesEmptyTextWithoutFallback) {
    // Keys are matched exactly, without trimming or folding case: "submit " and "Submit" are both
    // unknown although "submit" exists. Position 7 reads as English, and there too an unknown key
    // stays empty.
    for (const char* key : {"output_compression", "", "Submit", "submit "})
        for (int position : {0, 1, 2, 7})
            EXPECT_EQ(texts().getText(position, key), "") << "'" << key << "' at position " << position;
}

TEST(AppTexts, LocalizedListsFollowCatalogueOrder) {
    const AppCatalog catalog;
    const auto polishRoles = texts().getLocalizedRoleNames(1);
    // A localized list must have one name per catalogue id at the same position, since the
    // position is what links the two. The assertion also protects front() and back() below from an
    // empty list.
    ASSERT_EQ(polishRoles.size(), catalog.roleIds.size());
    // The first and last names belong to translator and image_generation, the two ends of roleIds.
    EXPECT_EQ(polishRoles.front(), "Tłumacz");
    EXPECT_EQ(polishRoles.back(), "Generowanie obrazów");

    EXPECT_EQ(texts().getLocalizedProviderNames(0), (std::vector<std::string>{"OpenAI", "Claude AI", "Google Gemini"}));
    EXPECT_EQ(texts().getLocalizedModelTypeNames(2), (std::vector<std::string>{"文本", "TTS", "图像生成"}));
    EXPECT_EQ(texts().getLocalizedApiKeyNames(0),
              (std::vector<std::string>{"OpenAI API key", "Claude AI API key", "Gemini API key"}));
    EXPECT_EQ(texts().getLocalizedLicensePageNames(0),
              (std::vector<std::string>{"Parlavox License", "Licenses of libraries"}));
}

TEST(AppTexts, AboutTextsNameTheProductAndItsLicence) {
    for (int position = 0; position < 3; ++position) {
        // The note must hold an empty line, that is, at least two paragraphs, in every language.
        EXPECT_NE(texts().getText(position, "software_note").find("\n\n"), std::string::npos) << position;
        EXPECT_NE(texts().getText(position, "library_licenses_note").find("Parlavox"), std::string::npos) << position;
        const std::string licence = texts().getText(position, "app_license_text");
        // The same English phrases are required at all three positions, so the licence wording has
        // to stay in English in every language.
        EXPECT_NE(licence.find("MIT"), std::string::npos) << position;
        EXPECT_NE(licence.find("Copyright (c) "), std::string::npos) << position;
        EXPECT_NE(licence.find("WITHOUT WARRANTY OF ANY KIND"), std::string::npos) << position;
    }
}

} // namespace
