/*
 * Pins the contents and order of the catalogue's lists, its position lookups and its fallbacks for
 * unknown ids. Every test builds its own AppCatalog and walks a table of cases, with the case's
 * name or input added to the failure message. Order matters as much as content, because callers
 * pass positions and get ids back.
 */
#include "text/AppCatalog.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using List = std::vector<std::string>;

TEST(AppCatalog, ListsHaveTheirStoredOrder) {
    const AppCatalog catalog;
    struct Case {
        const char* name;
        // A reference into the catalogue declared above, which outlives the table; the expected
        // list is the case's own copy.
        const List& actual;
        List expected;
    };
    // Lists are compared as whole vectors, so a swapped, missing or additional entry fails just
    // like a misspelt one.
    const Case cases[] = {
        {"interfaceLanguages", catalog.interfaceLanguages, {"English", "polski", "汉语"}},
        {"translationLanguages", catalog.translationLanguages, {"English", "polski", "汉语"}},
        {"roleIds",
         catalog.roleIds,
         {"translator", "writing_helper", "writer", "teacher", "programmer", "custom_role", "speaker",
          "image_generation"}},
        {"openaiAudioExtensions", catalog.openaiAudioExtensions, {".mp3", ".wav", ".flac", ".aac", ".opus", ".pcm"}},
        {"geminiAudioExtensions", catalog.geminiAudioExtensions, {".wav"}},
        {"apiKeyNames", catalog.apiKeyNames, {"openai_api_key", "claude_ai_api_key", "gemini_api_key"}},
        {"modelTypes", catalog.modelTypes, {"text", "tts", "image_generation"}},
        {"imageExtensions", catalog.imageExtensions, {".png", ".webp", ".jpg", ".gif", ".bmp", ".tiff", ".ico"}},
        {"providers", catalog.providers, {"openai", "claude_ai", "google_gemini"}},
        {"licensePages", catalog.licensePages, {"app_license", "library_licenses"}},
        {"dalle2Sizes", catalog.dalle2Sizes, {"256x256", "512x512", "1024x1024"}},
        {"dalle3Sizes", catalog.dalle3Sizes, {"1024x1024", "1792x1024", "1024x1792"}},
        {"gptImage1Sizes", catalog.gptImage1Sizes, {"auto", "1024x1024", "1536x1024", "1024x1536"}},
        {"dalle2Qualities", catalog.dalle2Qualities, {"standard"}},
        {"dalle3Qualities", catalog.dalle3Qualities, {"standard", "hd"}},
        {"gptImage1Qualities", catalog.gptImage1Qualities, {"auto", "high", "medium", "low"}},
        {"dalle3Styles", catalog.dalle3Styles, {"vivid", "natural"}},
        {"gptImage1Backgrounds", catalog.gptImage1Backgrounds, {"auto", "transparent", "opaque"}},
        {"imagenAspectRatios", catalog.imagenAspectRatios, {"1:1", "3:4", "4:3", "16:9", "9:16"}},
        {"imagenWatermarkValues", catalog.imagenWatermarkValues, {"false", "true"}},
        {"gptImage2Sizes",
         catalog.gptImage2Sizes,
         {"auto", "1024x1024", "1536x1024", "1024x1536", "2048x2048", "2048x1152", "1152x2048", "3840x2160",
          "2160x3840"}},
        {"gptImage25Qualities", catalog.gptImage25Qualities, {"auto", "high", "medium", "low", "xhigh", "max"}},
        {"geminiImageSizes", catalog.geminiImageSizes, {"1K", "2K", "4K"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(AppCatalog, ItemAtRejectsPositionsOutsideTheList) {
    const AppCatalog catalog;
    // The catalogue has eight roles, so 7 is the last valid position and 8 the first one past the
    // end.
    EXPECT_EQ(AppCatalog::itemAt(catalog.roleIds, 7), "image_generation");
    // The extreme values check that the range test holds for any int, not just for the neighbours
    // of the valid range.
    for (int position : {-1, 8, INT_MAX, INT_MIN})
        EXPECT_THROW(AppCatalog::itemAt(catalog.roleIds, position), std::out_of_range) << position;
}

TEST(AppCatalog, VoiceIdAtPositionOfTheProvidersMap) {
    const AppCatalog catalog;
    struct Case {
        const char* provider;
        int position;
        const char* expected;
    };
    // Positions count through the voice map in byte order of the ids. Gemini has 30 voices (0 to
    // 29) and OpenAI 11 (0 to 10); the next position gives an empty string, not an exception as in
    // itemAt. An empty id and claude_ai read the OpenAI voices. Ids are case-sensitive:
    // "Google_Gemini" is unknown and falls back to OpenAI's list, where 29 is out of range.
    const Case cases[] = {
        {"google_gemini", 0, "Achernar"},
        {"google_gemini", 5, "Aoede"},
        {"google_gemini", 28, "Zephyr"},
        {"google_gemini", 29, "Zubenelgenubi"},
        {"google_gemini", 30, ""},
        {"google_gemini", -1, ""},
        {"openai", 0, "alloy"},
        {"openai", 10, "verse"},
        {"openai", 11, ""},
        {"openai", INT_MIN, ""},
        {"", 0, "alloy"},
        {"claude_ai", 3, "coral"},
        {"Google_Gemini", 29, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalog.getVoiceIdAt(c.provider, c.position), c.expected) << c.provider << " " << c.position;
}

TEST(AppCatalog, VoiceDisplayNamesInIdOrder) {
    const AppCatalog catalog;
    // claude_ai shows the OpenAI names, the same list from which getVoiceIdAt reads its ids.
    const List openai = catalog.getVoiceDisplayNames("claude_ai");
    EXPECT_EQ(openai,
              (List{"Alloy", "Ash", "Ballad", "Coral", "Echo", "Fable", "Nova", "Onyx", "Sage", "Shimmer", "Verse"}));

    const List gemini = catalog.getVoiceDisplayNames("google_gemini");
    // An assertion that stops the test, since the lines below index up to 29.
    ASSERT_EQ(gemini.size(), 30u);
    EXPECT_EQ(gemini[7], "Callirrhoe -- Easy-going");
    EXPECT_EQ(gemini[23], "Sadaltager -- Knowledgeable");
    // Each name is the id at the same position, " -- " and one word, so a drop-down position maps to its id.
    for (int position = 0; position < 30; ++position) {
        const std::string prefix = catalog.getVoiceIdAt("google_gemini", position) + " -- ";
        const std::string& name = gemini[static_cast<std::size_t>(position)];
        // Stops on a mismatch, because substr below throws when the name is shorter than the
        // prefix. At position 5 the prefix is "Aoede -- " and "Breezy" remains.
        ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
        const std::string description = name.substr(prefix.size());
        EXPECT_FALSE(description.empty()) << name;
        // Only blanks separate words here, so "Easy-going" counts as one.
        EXPECT_EQ(description.find(' '), std::string::npos) << name;
    }
}

TEST(AppCatalog, OutputKindPerRole) {
    const AppCatalog catalog;
    // Three roles have a kind of their own. The rest give "text", and so do an empty id and
    // "Translator", since the match is case-sensitive.
    const std::pair<const char*, const char*> cases[] = {
        {"translator", "translation"},
        {"writing_helper", "modified_text"},
        {"writer", "written_text"},
        {"teacher", "text"},
        {"programmer", "text"},
        {"custom_role", "text"},
        {"speaker", "text"},
        {"image_generation", "text"},
        {"", "text"},
        {"Translator", "text"},
    };
    for (const auto& [role, kind] : cases)
        EXPECT_EQ(catalog.getOutputKind(role), kind) << role;
}

} // namespace
