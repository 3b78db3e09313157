#include "SettingsDialogFixture.h"

#include <glibmm/miscutils.h>

using parlavox_test::configFolder;
using parlavox_test::readFile;

namespace {

// The folder an open chooser shows, once it has loaded it.
std::string currentFolder(Gtk::FileChooserNative& chooser) {
    parlavox_test::iterateUntil([&] { return chooser.get_current_folder() != nullptr; });
    auto folder = chooser.get_current_folder();
    return folder ? folder->get_path() : "(none)";
}

} // namespace

TEST_F(SettingsDialogTest, EachRoleShowsItsOwnSections) {
    open(0, 0);
    auto& page = settings.getModelConfigPage();
    for (int role = 7; role >= 0; --role) {
        page.dropdownRole.set_selected(role);
        const std::string roleId = AppCatalog().roleIds[role];
        const bool textRole = role < 6;
        SCOPED_TRACE(roleId);
        EXPECT_TRUE(page.boxRoleRow.get_visible());
        EXPECT_EQ(page.boxTemperatureRow.get_visible(), textRole);
        EXPECT_EQ(page.speechSection.get_visible(), roleId == "speaker");
        EXPECT_EQ(page.imageSection.get_visible(), roleId == "image_generation");
        EXPECT_EQ(page.boxRoleDescription.get_visible(), textRole);
        EXPECT_EQ(page.boxRequirements.get_visible(), textRole);
        EXPECT_EQ(config.getValue("ai_role_index"), std::to_string(role));
    }
    EXPECT_EQ(settingsChanged, 8);
}

TEST_F(SettingsDialogTest, TemperatureAndRoleTextsAreWrittenAsTheyChange) {
    config.setRoleValue("writer", "ai_model_temperature", "0.8");
    config.saveRoleText("writer", "requirements", "Short sentences.");
    open(0, 2);
    auto& page = settings.getModelConfigPage();
    EXPECT_EQ(std::string(page.entryTemperature.get_text()), "0.8");
    EXPECT_EQ(viewText(page.textviewRequirements), "Short sentences.");

    page.dropdownRole.set_selected(3);
    EXPECT_EQ(std::string(page.entryTemperature.get_text()), "0.0") << "a role without a temperature shows 0.0";
    EXPECT_EQ(readFile(configFolder() + "/teacher_config.ini"), "ai_model_temperature = 0.0");
    EXPECT_EQ(viewText(page.textviewRequirements), "") << "the writer's texts do not leak into the teacher";

    page.entryTemperature.set_text("warm");
    EXPECT_EQ(config.getRoleValue("teacher", "ai_model_temperature"), "warm") << "stored as typed";
    page.textviewRoleDescription.get_buffer()->insert_at_cursor("Explain");
    page.textviewRoleDescription.get_buffer()->insert_at_cursor(" step = by step.\n\tThen ask.");
    EXPECT_EQ(readFile(configFolder() + "/teacher_role_description.ini"), "Explain step = by step.\n\tThen ask.");
    EXPECT_EQ(config.loadRoleTexts("writer").requirements, "Short sentences.");
    EXPECT_EQ(config.getRoleValue("writer", "ai_model_temperature"), "0.8");
}

TEST_F(SettingsDialogTest, OutputPathIsWrittenOnlyWithNameTypeAndFolder) {
    config.addModel("Voice", "gpt-4o-mini-tts", "openai", "tts");
    config.addModel("Gemini voice", "gemini-2.5-flash-preview-tts", "google_gemini", "tts");
    config.addModel("Image", "gpt-image-1", "openai", "image_generation");
    const std::string folder = parlavox_test::makeTempFolder("parlavox-output-");
    config.setValue("tts_audio_file_path", folder + "/talk.wav");
    open(0, 6, "gpt-4o-mini-tts");
    auto& speech = settings.getModelConfigPage().speechSection;
    EXPECT_EQ(items(speech.dropdownFileType),
              (std::vector<std::string>{".mp3", ".wav", ".flac", ".aac", ".opus", ".pcm"}));
    EXPECT_EQ(std::string(speech.entryFileName.get_text()), "talk");
    EXPECT_EQ(std::string(speech.entryFolder.get_text()), folder);
    EXPECT_EQ(selected(speech.dropdownFileType), 1);
    EXPECT_FALSE(speech.entryFolder.get_editable());
    EXPECT_EQ(settingsChanged, 0) << "opening writes no path";

    speech.entryFileName.set_text("");
    EXPECT_EQ(config.getValue("tts_audio_file_path"), folder + "/talk.wav") << "a half-filled section keeps the path";
    speech.entryFileName.set_text("speech");
    EXPECT_EQ(config.getValue("tts_audio_file_path"), folder + "/speech.wav");
    speech.dropdownFileType.set_selected(0);
    EXPECT_EQ(config.getValue("tts_audio_file_path"), folder + "/speech.mp3");
    const std::string other = folder + "/other";
    speech.applyChosenFolder(other);
    EXPECT_EQ(config.getValue("tts_audio_file_path"), other + "/speech.mp3");
    EXPECT_EQ(settingsChanged, 3);

    open(0, 6, "gemini-2.5-flash-preview-tts");
    EXPECT_EQ(items(speech.dropdownFileType), (std::vector<std::string>{".pcm"}));
    EXPECT_EQ(std::string(speech.entryFileName.get_text()), "speech");

    config.setValue("image_generation_file_path", folder + "/cat.jpg");
    open(0, 7, "gpt-image-1");
    auto& image = settings.getModelConfigPage().imageSection;
    EXPECT_EQ(items(image.dropdownFileType), (std::vector<std::string>{".png", ".jpg", ".webp"}));
    EXPECT_EQ(image.dropdownFileType.get_selected(), 1u) << "jpeg counts as .jpg";
    image.dropdownFileType.set_selected(2);
    EXPECT_EQ(config.getValue("image_generation_file_path"), folder + "/cat.webp");
    parlavox_test::removeTree(folder);
}

TEST_F(SettingsDialogTest, FolderChoosersStartWhereTheyShould) {
    const std::string home = parlavox_test::makeTempFolder("parlavox-dirs-");
    const std::string pictures = home + "/Pictures";
    parlavox_test::writeFile(pictures + "/.keep", "");
    parlavox_test::writeFile(std::string(g_getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs",
                             "XDG_PICTURES_DIR=\"" + pictures + "\"\n");
    g_reload_user_special_dirs_cache();
    const std::string audio = home + "/audio";
    parlavox_test::writeFile(audio + "/talk.mp3", "");
    config.setValue("tts_audio_file_path", audio + "/talk.mp3");
    config.setValue("image_generation_file_path", audio + "/cat.png");
    open(0, 6);
    parlavox_test::iterateUntil([&] { return settings.get_mapped(); });

    auto& page = settings.getModelConfigPage();
    EXPECT_TRUE(click(page.speechSection.buttonSet));
    ASSERT_TRUE(page.speechSection.folderChooser);
    EXPECT_EQ(std::string(page.speechSection.folderChooser->get_title()), text(0, "set_folder"));
    EXPECT_EQ(page.speechSection.folderChooser->get_action(), Gtk::FileChooser::Action::SELECT_FOLDER);
    EXPECT_EQ(currentFolder(*page.speechSection.folderChooser), audio);
    page.speechSection.folderChooser->hide();

    EXPECT_TRUE(click(page.imageSection.buttonSet));
    ASSERT_TRUE(page.imageSection.folderChooser);
    EXPECT_EQ(currentFolder(*page.imageSection.folderChooser), pictures) << "images always start in Pictures";
    page.imageSection.folderChooser->hide();
    EXPECT_EQ(config.getValue("image_generation_file_path"), audio + "/cat.png")
        << "an unanswered chooser changes nothing";
    parlavox_test::removeTree(home);
    g_reload_user_special_dirs_cache();
}
