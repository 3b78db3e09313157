#include "SettingsDialogFixture.h"

namespace {

struct GuessCase {
    const char* customName;
    const char* modelId;
    int providerBefore; // chosen by hand first
    int providerAfter;  // 0 OpenAI, 1 Claude AI, 2 Google Gemini
};

} // namespace

TEST_F(SettingsDialogTest, TypingNamesGuessesTheProvider) {
    open();
    auto& page = settings.getModelsPage();
    const GuessCase cases[] = {
        {"", "gpt-4o", 2, 0},
        {"", "imagen-4.0-generate-001", 0, 2},
        {"", "claude-sonnet-4", 0, 1},
        {"My Gemini", "dall-e-3", 2, 0},
        {"Fast one", "mistral-large", 0, 0},
        {"Fast one", "mistral-large", 1, 1},
    };
    for (const auto& c : cases) {
        page.whenButtonAddModelClicked();
        EXPECT_EQ(selected(page.dropdownProvider), 0) << "adding starts with OpenAI";
        page.dropdownProvider.set_selected(c.providerBefore);
        page.entryCustomName.set_text(c.customName);
        page.entryModelId.set_text(c.modelId);
        EXPECT_EQ(selected(page.dropdownProvider), c.providerAfter) << c.customName << " / " << c.modelId;
        page.whenButtonCancelModelClicked();
    }
    EXPECT_TRUE(config.getModelNameLists().customNames.empty()) << "cancel stores nothing";
    EXPECT_EQ(settingsChanged, 0);
}

TEST_F(SettingsDialogTest, ModelsAreAddedModifiedAndRemoved) {
    open();
    auto& page = settings.getModelsPage();
    EXPECT_TRUE(page.dropdownModels.get_visible());
    EXPECT_FALSE(page.boxCustomNameRow.get_visible());

    const auto add = [&](const char* name, const char* id, int type) {
        EXPECT_TRUE(click(page.buttonAdd));
        page.entryCustomName.set_text(name);
        page.entryModelId.set_text(id);
        page.dropdownType.set_selected(type);
        EXPECT_TRUE(click(page.buttonSave));
    };
    EXPECT_TRUE(click(page.buttonAdd));
    EXPECT_FALSE(page.buttonSave.get_sensitive());
    page.entryCustomName.set_text("My GPT");
    EXPECT_FALSE(page.buttonSave.get_sensitive());
    page.whenButtonCancelModelClicked();

    add("My GPT", "gpt-4.1", 0);
    add("Voice", "gemini-2.5-flash-preview-tts", 1);
    EXPECT_EQ(settingsChanged, 2);
    EXPECT_EQ(page.getMode(), SettingsModelsPage::Viewing);
    EXPECT_EQ(items(page.dropdownModels), (std::vector<std::string>{"My GPT", "Voice"}));
    EXPECT_EQ(selected(page.dropdownModels), 1) << "the model just added is selected";
    EXPECT_EQ(std::string(page.entryModelId.get_text()), "gemini-2.5-flash-preview-tts");
    EXPECT_FALSE(page.entryModelId.get_editable());
    EXPECT_EQ(config.getProviderOfModel("gemini-2.5-flash-preview-tts"), "google_gemini");
    EXPECT_EQ(config.getTypeOfModel("gemini-2.5-flash-preview-tts"), "tts");

    // A model saved again with its own unchanged names is no duplicate of itself.
    page.dropdownModels.set_selected(0);
    EXPECT_TRUE(click(page.buttonModify));
    EXPECT_EQ(std::string(page.entryCustomName.get_text()), "My GPT");
    EXPECT_EQ(selected(page.dropdownProvider), 0);
    EXPECT_EQ(selected(page.dropdownType), 0);
    page.dropdownType.set_selected(2);
    EXPECT_TRUE(click(page.buttonSave));
    EXPECT_EQ(std::string(page.labelMessage.get_text()), "");
    EXPECT_EQ(settingsChanged, 3);
    EXPECT_EQ(config.getTypeOfModel("gpt-4.1"), "image_generation");
    EXPECT_EQ(selected(page.dropdownModels), 0);

    page.dropdownModels.set_selected(0);
    EXPECT_TRUE(click(page.buttonRemove));
    EXPECT_EQ(settingsChanged, 4);
    EXPECT_EQ(config.getModelNameLists().modelNames, (std::vector<std::string>{"gemini-2.5-flash-preview-tts"}));
    EXPECT_EQ(items(page.dropdownModels), (std::vector<std::string>{"Voice"}));
    EXPECT_EQ(std::string(page.entryCustomName.get_text()), "Voice");
    EXPECT_EQ(std::string(page.entryModelId.get_text()), "gemini-2.5-flash-preview-tts");
}

TEST_F(SettingsDialogTest, SavingRefusesDuplicatesAndNamesThatBreakTheListsAndStoresNothing) {
    config.addModel("My GPT", "gpt-4.1", "openai", "text");
    config.addModel("Flash", "gemini-2.5-flash", "google_gemini", "text");
    open(2);
    auto& page = settings.getModelsPage();
    const std::string before = iniFile();
    struct Refusal {
        const char* customName;
        const char* modelId;
        bool modifyFirst;
        const char* messageKey;
    };
    const Refusal refusals[] = {
        {"Other", "gpt-4.1", false, "name_exists"},
        {"Flash", "gpt-5", false, "name_exists"},
        {"My GPT", "gemini-2.5-flash", true, "name_exists"},
        {"GPT, fast", "gpt-5", false, "model_name_invalid_characters"},
        {"GPT fast", "gpt=5", false, "model_name_invalid_characters"},
        {"My GPT", "gpt-4.1,gpt-5", true, "model_name_invalid_characters"},
    };
    for (const auto& refusal : refusals) {
        if (refusal.modifyFirst) {
            page.dropdownModels.set_selected(0);
            EXPECT_TRUE(click(page.buttonModify));
        } else {
            EXPECT_TRUE(click(page.buttonAdd));
        }
        page.entryCustomName.set_text(refusal.customName);
        page.entryModelId.set_text(refusal.modelId);
        EXPECT_TRUE(click(page.buttonSave));
        EXPECT_FALSE(page.labelMessage.get_text().empty());
        EXPECT_EQ(std::string(page.labelMessage.get_text()), text(2, refusal.messageKey))
            << refusal.customName << " / " << refusal.modelId;
        EXPECT_NE(page.getMode(), SettingsModelsPage::Viewing) << "the form stays open for a correction";
        page.whenButtonCancelModelClicked();
    }
    EXPECT_EQ(iniFile(), before);
    EXPECT_EQ(settingsChanged, 0);
}
