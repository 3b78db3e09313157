/*
 * Checks the model catalogue that AppConfig keeps in Parlavox.ini as eight comma-joined lists:
 * custom names and model ids paired by position, plus three provider lists and three type lists
 * that hold ids. The fixture's tests change the catalogue through its methods or write the file by
 * hand, then read it back through the list getters, the lookups by id or the raw file text. A file
 * rewritten between calls must be seen by the same AppConfig on its next read. The last test needs
 * no file and checks how a provider is guessed from typed names.
 */
#include <gtest/gtest.h>

#include "config/AppConfig.h"
#include "support/TestEnvironment.h"

#include <string>
#include <vector>

using parlavox_test::configFolder;
using parlavox_test::readFile;
using parlavox_test::writeFile;

namespace {

using List = std::vector<std::string>;

std::string iniPath() {
    return configFolder() + "/Parlavox.ini";
}

class ModelCatalog : public testing::Test {
protected:
    // Three models: two OpenAI (text, image) and one Gemini speech model.
    void addThree() {
        config.addModel("My GPT", "gpt-4.1", "openai", "text");
        config.addModel("Painter", "gpt-image-1", "openai", "image_generation");
        config.addModel("Voice", "gemini-2.5-flash-preview-tts", "google_gemini", "tts");
    }

    AppConfig config;
};

TEST_F(ModelCatalog, AddingToAnEmptyCatalogueWritesAllEightLists) {
    EXPECT_TRUE(config.getModelNameLists().customNames.empty());
    config.addModel("My GPT", "gpt-4.1", "openai", "text");
    // Compares the whole file: lists without members are written too, with nothing after "= ", and
    // the last line has no line feed.
    EXPECT_EQ(readFile(iniPath()), "ai_model_custom_names = My GPT\n"
                                   "ai_model_names = gpt-4.1\n"
                                   "openai_models = gpt-4.1\n"
                                   "claude_ai_models = \n"
                                   "google_gemini_models = \n"
                                   "text_models = gpt-4.1\n"
                                   "tts_models = \n"
                                   "image_generation_models = ");
}

TEST_F(ModelCatalog, AddedModelsKeepTheirOrderAndAnswerLookups) {
    addThree();
    ModelNameLists names = config.getModelNameLists();
    EXPECT_EQ(names.customNames, (List{"My GPT", "Painter", "Voice"}));
    EXPECT_EQ(names.modelNames, (List{"gpt-4.1", "gpt-image-1", "gemini-2.5-flash-preview-tts"}));
    // The stored form is joined by bare commas, with no space after them.
    EXPECT_EQ(config.getValue("ai_model_names"), "gpt-4.1,gpt-image-1,gemini-2.5-flash-preview-tts");
    EXPECT_EQ(config.getProviderModelLists().openai, (List{"gpt-4.1", "gpt-image-1"}));
    EXPECT_EQ(config.getTypeModelLists().tts, (List{"gemini-2.5-flash-preview-tts"}));
    EXPECT_EQ(config.getProviderOfModel("gpt-image-1"), Provider::OpenAI);
    EXPECT_EQ(config.getProviderOfModel("gemini-2.5-flash-preview-tts"), Provider::Gemini);
    EXPECT_EQ(config.getTypeOfModel("gpt-image-1"), "image_generation");
    EXPECT_EQ(config.getTypeOfModel("gpt-4.1"), "text");
    // Ids are compared with case, so "GPT-4.1" does not find "gpt-4.1".
    EXPECT_EQ(config.getProviderOfModel("GPT-4.1"), std::nullopt);
    EXPECT_EQ(config.getTypeOfModel("unknown"), "");

    // Unknown provider and type ids register the name but route nowhere.
    config.addModel("Local", "llama", "ollama", "video");
    EXPECT_EQ(config.getModelNameLists().modelNames.back(), "llama");
    EXPECT_EQ(config.getProviderOfModel("llama"), std::nullopt);
    EXPECT_EQ(config.getTypeOfModel("llama"), "");
}

TEST_F(ModelCatalog, ModifyingReplacesInPlaceAndMovesTheIdToItsNewLists) {
    addThree();
    // Position 0 keeps its place in the paired lists, but the old id must leave the OpenAI and
    // text lists, or lookups would still find a model that no longer exists.
    config.modifyModel(0, "Claude", "claude-sonnet-4", "claude_ai", "text");
    ModelNameLists names = config.getModelNameLists();
    EXPECT_EQ(names.customNames, (List{"Claude", "Painter", "Voice"}));
    EXPECT_EQ(names.modelNames, (List{"claude-sonnet-4", "gpt-image-1", "gemini-2.5-flash-preview-tts"}));
    ProviderModelLists providers = config.getProviderModelLists();
    EXPECT_EQ(providers.openai, (List{"gpt-image-1"}));
    EXPECT_EQ(providers.claudeAi, (List{"claude-sonnet-4"}));
    EXPECT_EQ(config.getTypeModelLists().text, (List{"claude-sonnet-4"}));
    EXPECT_EQ(config.getProviderOfModel("gpt-4.1"), std::nullopt);
    EXPECT_EQ(config.getTypeOfModel("gpt-4.1"), "");

    // Same id, new type: it leaves the old type list.
    config.modifyModel(1, "Painter", "gpt-image-1", "openai", "text");
    EXPECT_EQ(config.getTypeModelLists().imageGeneration, List{});
    EXPECT_EQ(config.getTypeOfModel("gpt-image-1"), "text");
}

TEST_F(ModelCatalog, RemovingShiftsLaterModelsUp) {
    addThree();
    config.removeModel(1);
    ModelNameLists names = config.getModelNameLists();
    EXPECT_EQ(names.customNames, (List{"My GPT", "Voice"}));
    EXPECT_EQ(names.modelNames, (List{"gpt-4.1", "gemini-2.5-flash-preview-tts"}));
    EXPECT_EQ(config.getProviderOfModel("gpt-image-1"), std::nullopt);
    EXPECT_EQ(config.getTypeOfModel("gpt-image-1"), "");

    // Position 0 twice: once "My GPT" is gone, "Voice" has moved up from 1 to 0.
    config.removeModel(0);
    config.removeModel(0);
    EXPECT_EQ(config.getValue("ai_model_custom_names"), "");
    EXPECT_EQ(config.getValue("ai_model_names"), "");
    EXPECT_EQ(config.getValue("openai_models"), "");
    EXPECT_EQ(config.getValue("tts_models"), "");
    // getValue() gives an empty string for a missing key as well, so the raw text is needed to
    // show that the emptied list is still written.
    EXPECT_NE(readFile(iniPath()).find("ai_model_names = "), std::string::npos);
}

TEST_F(ModelCatalog, PositionsOutOfRangeChangeNothing) {
    addThree();
    const std::string before = readFile(iniPath());
    // Three models occupy positions 0 to 2, so 3 is the first one past the end. The file must stay
    // the same byte for byte.
    for (int position : {-1, 3, 100}) {
        config.modifyModel(position, "X", "x", "openai", "text");
        config.removeModel(position);
    }
    EXPECT_EQ(readFile(iniPath()), before);
}

TEST_F(ModelCatalog, ListsEditedOutsideTheProgramReadSafely) {
    struct Case {
        std::string customNames;
        std::string modelNames;
        List expectedNames;
        List expectedIds;
    };
    // The two lists are cut to the shorter one: "A,B,C" with "a,b" gives two pairs, and an empty
    // name list gives none. A blank item in the middle stays, since dropping it would shift later
    // names onto the wrong ids. Spaces after a comma stay part of the item.
    const std::vector<Case> cases = {
        {"", "a,b", {}, {}},
        {"A,B,C", "a,b", {"A", "B"}, {"a", "b"}},
        {"A", "a,b,c", {"A"}, {"a"}},
        {"A,,C", "a,b,c", {"A", "", "C"}, {"a", "b", "c"}},
        {"A, B", "a, b", {"A", " B"}, {"a", " b"}},
    };
    for (const Case& c : cases) {
        writeFile(iniPath(), "ai_model_custom_names = " + c.customNames + "\nai_model_names = " + c.modelNames);
        ModelNameLists names = config.getModelNameLists();
        EXPECT_EQ(names.customNames, c.expectedNames) << c.customNames << " / " << c.modelNames;
        EXPECT_EQ(names.modelNames, c.expectedIds) << c.customNames << " / " << c.modelNames;
    }

    // A new model stays paired with its own id even when the stored lists disagree.
    writeFile(iniPath(), "ai_model_custom_names = \nai_model_names = stale-a,stale-b");
    // No names against two ids makes zero pairs, so the stale ids are dropped when the lists are
    // written back. Otherwise "Fresh" would be paired with "stale-a".
    config.addModel("Fresh", "fresh-id", "openai", "text");
    ModelNameLists names = config.getModelNameLists();
    EXPECT_EQ(names.customNames, List{"Fresh"});
    EXPECT_EQ(names.modelNames, List{"fresh-id"});
}

TEST_F(ModelCatalog, ProviderAndTypeListsDropBlankItemsAndResolveInFixedOrder) {
    writeFile(iniPath(), "openai_models = , shared,x ,,  \n"
                         "claude_ai_models = shared,c\n"
                         "google_gemini_models = c,g\n"
                         "text_models = t,\n"
                         "tts_models = ,s\n"
                         "image_generation_models = s");
    // Unlike the paired lists, these have no positions to protect, so empty and blank items are
    // dropped. The others keep their spaces.
    EXPECT_EQ(config.getProviderModelLists().openai, (List{" shared", "x "}));
    // The OpenAI list holds " shared" with a leading space, which is a different id, so the Claude
    // list answers. For "c", present in both the Claude and Gemini lists, Claude is asked first.
    EXPECT_EQ(config.getProviderOfModel("shared"), Provider::Anthropic);
    EXPECT_EQ(config.getProviderOfModel("c"), Provider::Anthropic);
    EXPECT_EQ(config.getProviderOfModel("g"), Provider::Gemini);
    // The stored item is "x " with a trailing space, so "x" finds nothing.
    EXPECT_EQ(config.getProviderOfModel("x"), std::nullopt);
    EXPECT_EQ(config.getProviderOfModel(""), std::nullopt);
    EXPECT_EQ(config.getTypeModelLists().text, List{"t"});
    // Present in both the speech and image lists; speech is asked first.
    EXPECT_EQ(config.getTypeOfModel("s"), "tts");

    // Provider lists go in the order OpenAI, Claude, Gemini and type lists in the order text,
    // speech, image. An empty list is saved as an empty value.
    config.saveProviderModelLists({{"o1", "o2"}, {}, {"g1"}});
    config.saveTypeModelLists({{}, {"s1"}, {"i1", "i2"}});
    EXPECT_EQ(config.getValue("openai_models"), "o1,o2");
    EXPECT_EQ(config.getValue("claude_ai_models"), "");
    EXPECT_EQ(config.getValue("google_gemini_models"), "g1");
    EXPECT_EQ(config.getValue("text_models"), "");
    EXPECT_EQ(config.getValue("tts_models"), "s1");
    EXPECT_EQ(config.getValue("image_generation_models"), "i1,i2");
}

TEST(ModelProviderGuess, FollowsTheNamesTheUserTypes) {
    struct Case {
        std::string customName;
        std::string modelId;
        std::string provider;
    };
    // An empty provider means no guess. Case does not matter, as "DALL-E-3" shows, but some hints
    // count only in the id: "imagen-4.0-generate" as an id gives Gemini, while "Imagen" as a
    // custom name gives nothing. "Claude via GPT" with the id "gemini-pro" hints at all three
    // providers, and the order of checks decides.
    const std::vector<Case> cases = {
        {"My GPT", "", "openai"},
        {"OpenAI fast", "x", "openai"},
        {"", "gpt-4o-mini", "openai"},
        {"", "DALL-E-3", "openai"},
        {"dall-e", "", ""}, // only the id hints at dall-e
        {"Claude", "", "claude_ai"},
        {"", "claude-opus-4", "claude_ai"},
        {"Gemini", "", "google_gemini"},
        {"", "imagen-4.0-generate", "google_gemini"},
        {"Imagen", "", ""},
        {"Claude via GPT", "gemini-pro", "openai"}, // OpenAI is checked first
        {"Writer", "gemini-2.5-pro", "google_gemini"},
        {"Mistral", "mistral-large", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppConfig::guessProviderFromNames(c.customName, c.modelId), c.provider)
            << c.customName << " / " << c.modelId;
    }
}

} // namespace
