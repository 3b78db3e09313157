/*
 * Drives the models page through its buttons and form and checks which models the config ends up
 * with. Add or Modify opens the form, the tests fill its entries, and Save either stores the model
 * and returns to Viewing or shows a message and leaves the form open. Cancel also returns to
 * Viewing and stores nothing, so the tests use it to leave a form before starting the next one.
 * The page takes its list from the config on open(), so models added directly to the config need
 * another open() to show.
 */
#include "SettingsDialogFixture.h"

namespace {

// One round of adding: what is picked and typed, and the provider the dropdown must show
// afterwards, as an index.
struct GuessCase {
    const char* customName;
    const char* modelId;
    int pickedBefore;  // provider picked by hand before typing, -1 for none
    int providerAfter; // 0 OpenAI, 1 Claude AI, 2 Google Gemini
};

} // namespace

// The names suggest a provider only until the user picks one for the entry: an OpenAI-compatible gateway may serve
// a model whose id contains "claude".
TEST_F(SettingsDialogTest, TypingNamesGuessesTheProviderUntilTheUserPicksOne) {
    open();
    auto& page = settings.getModelsPage();
    // In "My Gemini" with "dall-e-3" the two names point to different providers, and the model id
    // wins. "mistral-large" points to none of them, so the starting value 0 stays. The last three
    // rows pick by hand first, and the pick holds even against "claude-sonnet-4".
    const GuessCase cases[] = {
        {"", "gpt-4o", -1, 0},
        {"", "imagen-4.0-generate-001", -1, 2},
        {"", "claude-sonnet-4", -1, 1},
        {"My Gemini", "dall-e-3", -1, 0},
        {"Fast one", "mistral-large", -1, 0},
        {"Gateway", "claude-sonnet-4", 0, 0},
        {"", "gpt-4o", 2, 2},
        {"Fast one", "mistral-large", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.customName) + " / " + c.modelId);
        page.whenButtonAddModelClicked();
        EXPECT_EQ(selected(page.dropdownProvider), 0) << "adding starts with OpenAI";
        // For a pick of 0, this selects 1 and then 0. For a pick of 2, the first selection is 0,
        // which is already shown, and the second is the real change.
        if (c.pickedBefore >= 0) {
            // A pick of the provider shown is no change: make it a real one.
            page.dropdownProvider.set_selected((c.pickedBefore + 1) % 3);
            page.dropdownProvider.set_selected(c.pickedBefore);
        }
        page.entryCustomName.set_text(c.customName);
        page.entryModelId.set_text(c.modelId);
        EXPECT_EQ(selected(page.dropdownProvider), c.providerAfter);
        // Cancelling ends the round, and with it the hold of a manual pick: the next Add starts at
        // OpenAI and guesses again.
        page.whenButtonCancelModelClicked();
    }
    // A pick after typing holds against further typing too.
    page.whenButtonAddModelClicked();
    // The id moves the dropdown to 1 by guessing, and the pick then sets it back to 0. Both later
    // texts contain "claude" and would move it to 1 again if guessing were still on.
    page.entryModelId.set_text("claude-sonnet-4");
    EXPECT_EQ(selected(page.dropdownProvider), 1);
    page.dropdownProvider.set_selected(0);
    page.entryModelId.set_text("claude-sonnet-4-5");
    page.entryCustomName.set_text("Claude via gateway");
    EXPECT_EQ(selected(page.dropdownProvider), 0);
    page.whenButtonCancelModelClicked();
    EXPECT_TRUE(config.getModelNameLists().customNames.empty()) << "cancel stores nothing";
    EXPECT_EQ(settingsChanged, 0);
}

// A stored model keeps the provider it was saved with through Modify and Save, whatever its names suggest, unless
// the user picks another.
TEST_F(SettingsDialogTest, ModifyAndSaveKeepTheStoredProvider) {
    struct Case {
        const char* customName;
        const char* modelId;
        const char* provider;
        const char* newModelId; // typed in the form, or nullptr to change nothing
        int picked;             // provider picked in the form, or -1
        Provider providerAfter;
    };
    // Rows one and two store a provider that the names contradict, and saving unchanged must not
    // correct it. Row three types a new id that still suggests Claude, and the stored OpenAI
    // stays. In the last two rows the provider picked in the form replaces the stored one.
    const Case cases[] = {
        {"Claude via gateway", "claude-sonnet-4", "openai", nullptr, -1, Provider::OpenAI},
        {"Local GPT", "gpt-oss-20b", "google_gemini", nullptr, -1, Provider::Gemini},
        {"Claude via gateway", "claude-sonnet-4", "openai", "claude-opus-4", -1, Provider::OpenAI},
        {"Claude via gateway", "claude-sonnet-4", "openai", nullptr, 1, Provider::Anthropic},
        {"Renamed", "gemini-2.5-pro", "google_gemini", "gpt-5", 0, Provider::OpenAI},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.modelId) + " under " + c.provider);
        config.addModel(c.customName, c.modelId, c.provider, "text");
        open();
        auto& page = settings.getModelsPage();
        page.dropdownModels.set_selected(0);
        EXPECT_TRUE(click(page.buttonModify));
        if (c.newModelId != nullptr)
            page.entryModelId.set_text(c.newModelId);
        if (c.picked >= 0)
            page.dropdownProvider.set_selected(c.picked);
        EXPECT_TRUE(click(page.buttonSave));
        // The provider is looked up by model id, so a changed id has to be asked for under its new
        // name.
        const std::string modelId = c.newModelId != nullptr ? c.newModelId : c.modelId;
        EXPECT_EQ(config.getProviderOfModel(modelId), c.providerAfter);
        // Several rows use the same names, so the model must go before the next row adds its own.
        // This also keeps the row's model at index 0, which the selection above relies on.
        config.removeModel(0);
        settings.close();
    }
}

// Names pasted with blanks around them are stored without them, so the model gets its provider and requests work.
TEST_F(SettingsDialogTest, NamesAreTrimmedBeforeTheyAreCheckedAndStored) {
    config.addModel("Existing", "gpt-4.1", "openai", "text");
    open();
    auto& page = settings.getModelsPage();
    struct Case {
        const char* customName;
        const char* modelId;
        bool saveSensitive;
        const char* messageKey; // "" when stored
    };
    const Case cases[] = {
        {"  My Claude ", "\tclaude-sonnet-4 \n", true, ""},
        {" Existing", "gpt-5", true, "name_exists"},
        {"Other", " gpt-4.1 ", true, "name_exists"},
        {"   ", "gpt-5", false, ""},
        {"Name", " \u3000", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.customName + "\" / \"" + c.modelId + "\"");
        EXPECT_TRUE(click(page.buttonAdd));
        page.entryCustomName.set_text(c.customName);
        page.entryModelId.set_text(c.modelId);
        EXPECT_EQ(page.buttonSave.get_sensitive(), c.saveSensitive);
        // click() returns false for a disabled button, so the message is compared only when Save
        // was really pressed and a refusal is expected.
        if (click(page.buttonSave) && *c.messageKey != '\0') {
            EXPECT_EQ(std::string(page.labelMessage.get_text()), text(0, c.messageKey));
        }
        // A successful save has already closed the form. A refused or disabled one leaves it open,
        // and it must be cancelled before the next Add.
        if (page.getMode() != SettingsModelsPage::Viewing)
            page.whenButtonCancelModelClicked();
    }
    // Of the five rows only the first was stored, and without its blanks.
    EXPECT_EQ(config.getModelNameLists().customNames, (std::vector<std::string>{"Existing", "My Claude"}));
    EXPECT_EQ(config.getModelNameLists().modelNames, (std::vector<std::string>{"gpt-4.1", "claude-sonnet-4"}));
    EXPECT_EQ(config.getProviderOfModel("claude-sonnet-4"), Provider::Anthropic);
    EXPECT_EQ(config.getTypeOfModel("claude-sonnet-4"), "text");
}

// Modify and Remove follow the number of models: disabled with none, enabled once the page shows
// one, and disabled again right after the last is removed. Add needs no model.
TEST_F(SettingsDialogTest, ModifyAndRemoveNeedAModel) {
    open();
    auto& page = settings.getModelsPage();
    EXPECT_TRUE(page.buttonAdd.get_sensitive());
    EXPECT_FALSE(page.buttonModify.get_sensitive());
    EXPECT_FALSE(page.buttonRemove.get_sensitive());

    config.addModel("My GPT", "gpt-4.1", "openai", "text");
    open();
    EXPECT_TRUE(page.buttonModify.get_sensitive());
    EXPECT_TRUE(click(page.buttonRemove));
    EXPECT_FALSE(page.buttonModify.get_sensitive()) << "the last model is gone";
    EXPECT_FALSE(page.buttonRemove.get_sensitive());
    // Pressing the disabled button has no effect, so the page does not enter the form with nothing
    // to modify.
    EXPECT_FALSE(click(page.buttonModify));
    EXPECT_EQ(page.getMode(), SettingsModelsPage::Viewing);
}

// Follows two models through their whole life on the page, with the settingsChanged count rising
// by one for each save or removal.
TEST_F(SettingsDialogTest, ModelsAreAddedModifiedAndRemoved) {
    open();
    auto& page = settings.getModelsPage();
    EXPECT_TRUE(page.dropdownModels.get_visible());
    EXPECT_FALSE(page.boxCustomNameRow.get_visible());

    // Takes the type as its dropdown index: 0 is text, 1 tts and 2 image_generation. The provider
    // is not set, so it comes from the guess made while the names are typed.
    const auto add = [&](const char* name, const char* id, int type) {
        EXPECT_TRUE(click(page.buttonAdd));
        page.entryCustomName.set_text(name);
        page.entryModelId.set_text(id);
        page.dropdownType.set_selected(type);
        EXPECT_TRUE(click(page.buttonSave));
    };
    // Save needs both names, so it stays disabled with only the custom name filled in. The form is
    // cancelled here because the helper begins with its own click on Add.
    EXPECT_TRUE(click(page.buttonAdd));
    EXPECT_FALSE(page.buttonSave.get_sensitive());
    page.entryCustomName.set_text("My GPT");
    EXPECT_FALSE(page.buttonSave.get_sensitive());
    page.whenButtonCancelModelClicked();

    add("My GPT", "gpt-4.1", 0);
    add("Voice", "gemini-2.5-flash-preview-tts", 1);
    // The two saves count, the cancelled form does not.
    EXPECT_EQ(settingsChanged, 2);
    EXPECT_EQ(page.getMode(), SettingsModelsPage::Viewing);
    EXPECT_EQ(items(page.dropdownModels), (std::vector<std::string>{"My GPT", "Voice"}));
    EXPECT_EQ(selected(page.dropdownModels), 1) << "the model just added is selected";
    EXPECT_EQ(std::string(page.entryModelId.get_text()), "gemini-2.5-flash-preview-tts");
    EXPECT_FALSE(page.entryModelId.get_editable());
    EXPECT_EQ(config.getProviderOfModel("gemini-2.5-flash-preview-tts"), Provider::Gemini);
    EXPECT_EQ(config.getTypeOfModel("gemini-2.5-flash-preview-tts"), "tts");

    // A model saved again with its own unchanged names is no duplicate of itself.
    page.dropdownModels.set_selected(0);
    EXPECT_TRUE(click(page.buttonModify));
    EXPECT_EQ(std::string(page.entryCustomName.get_text()), "My GPT");
    EXPECT_EQ(selected(page.dropdownProvider), 0);
    EXPECT_EQ(selected(page.dropdownType), 0);
    // Changes only the type, from text to image_generation. The duplicate check has to leave out
    // the model being modified, or this save would be refused because of its own names.
    page.dropdownType.set_selected(2);
    EXPECT_TRUE(click(page.buttonSave));
    EXPECT_EQ(std::string(page.labelMessage.get_text()), "");
    EXPECT_EQ(settingsChanged, 3);
    EXPECT_EQ(config.getTypeOfModel("gpt-4.1"), "image_generation");
    EXPECT_EQ(selected(page.dropdownModels), 0);

    // Once the first model is gone, "Voice" moves up to index 0, and the fields must show it
    // instead of the removed one.
    page.dropdownModels.set_selected(0);
    EXPECT_TRUE(click(page.buttonRemove));
    EXPECT_EQ(settingsChanged, 4);
    EXPECT_EQ(config.getModelNameLists().modelNames, (std::vector<std::string>{"gemini-2.5-flash-preview-tts"}));
    EXPECT_EQ(items(page.dropdownModels), (std::vector<std::string>{"Voice"}));
    EXPECT_EQ(std::string(page.entryCustomName.get_text()), "Voice");
    EXPECT_EQ(std::string(page.entryModelId.get_text()), "gemini-2.5-flash-preview-tts");
}

// Covers both reasons for refusing a save, a name already in use and a character that is not
// allowed, while adding as well as while modifying.
TEST_F(SettingsDialogTest, SavingRefusesDuplicatesAndNamesThatBreakTheListsAndStoresNothing) {
    config.addModel("My GPT", "gpt-4.1", "openai", "text");
    config.addModel("Flash", "gemini-2.5-flash", "google_gemini", "text");
    open(2);
    auto& page = settings.getModelsPage();
    // Taken after open(), so that the comparison at the end covers only what the refused saves do.
    const std::string before = iniFile();
    struct Refusal {
        const char* customName;
        const char* modelId;
        bool modifyFirst;
        const char* messageKey;
    };
    // A clash in either name is enough. In row three "My GPT" is the model's own name, but the id
    // belongs to "Flash". The last three rows contain a comma or an equals sign: "gpt-4.1,gpt-5"
    // would look like two ids in a comma-separated list.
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
            // Index 0 is "My GPT", the model whose own name the modifying rows keep.
            page.dropdownModels.set_selected(0);
            EXPECT_TRUE(click(page.buttonModify));
        } else {
            EXPECT_TRUE(click(page.buttonAdd));
        }
        page.entryCustomName.set_text(refusal.customName);
        page.entryModelId.set_text(refusal.modelId);
        EXPECT_TRUE(click(page.buttonSave));
        // Checked separately because the comparison below would also hold if both texts were
        // empty.
        EXPECT_FALSE(page.labelMessage.get_text().empty());
        EXPECT_EQ(std::string(page.labelMessage.get_text()), text(2, refusal.messageKey))
            << refusal.customName << " / " << refusal.modelId;
        EXPECT_NE(page.getMode(), SettingsModelsPage::Viewing) << "the form stays open for a correction";
        // Closes the form that the refusal left open, so the next row can start from Viewing.
        page.whenButtonCancelModelClicked();
    }
    // Comparing the whole file also catches a partial write, such as one list changed and the
    // other not.
    EXPECT_EQ(iniFile(), before);
    EXPECT_EQ(settingsChanged, 0);
}
