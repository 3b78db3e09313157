/*
 * Drives the role page of the settings dialog through its widgets and checks what reaches the
 * config and the role files. The tests put stored values in place before calling open() with a
 * language index, a role index and sometimes the main window's model, because the page fills its
 * fields from the config when it opens. After that, a change to a field or dropdown is expected in
 * the config at once, without a save step. The settingsChanged count shows how many changes were
 * announced, so a stray or missing write shows up there too.
 */
#include "SettingsDialogFixture.h"

#include <glibmm/miscutils.h>

using parlavox_test::configFolder;
using parlavox_test::readFile;

namespace {

// The folder an open chooser shows, once it has loaded it.
std::string currentFolder(Gtk::FileChooserNative& chooser) {
    // The chooser loads its folder asynchronously, so the main loop has to run before the folder
    // can be read.
    parlavox_test::iterateUntil([&] { return chooser.get_current_folder() != nullptr; });
    auto folder = chooser.get_current_folder();
    // If the wait ended without a folder, the placeholder text makes the caller's comparison fail
    // readably instead of dereferencing null.
    return folder ? folder->get_path() : "(none)";
}

} // namespace

// Roles 0 to 5 work with text and share the temperature, description and requirements rows. The
// other two each have one output section of their own, and the role row stays visible for all
// eight.
TEST_F(SettingsDialogTest, EachRoleShowsItsOwnSections) {
    open(0, 0);
    auto& page = settings.getModelConfigPage();
    // Counts down because the dialog opens on role 0. Selecting 7 first is a real change, and so
    // is each step down to 0, which gives the eight notifications expected below. Counting up
    // would begin by selecting the role already shown, which is no change.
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

// Role index 2 is the writer and 3 the teacher. Only the writer has stored values, so anything of
// the writer's that appears under the teacher was carried over by the switch.
TEST_F(SettingsDialogTest, TemperatureAndRoleTextsAreWrittenAsTheyChange) {
    config.setRoleValue("writer", "ai_model_temperature", "0.8");
    config.saveRoleText("writer", "requirements", "Short sentences.");
    open(0, 2);
    auto& page = settings.getModelConfigPage();
    EXPECT_EQ(std::string(page.entryTemperature.get_text()), "0.8");
    EXPECT_EQ(viewText(page.textviewRequirements), "Short sentences.");

    // Merely showing a role without a temperature also writes the 0.0 default to that role's own
    // file.
    page.dropdownRole.set_selected(3);
    EXPECT_EQ(std::string(page.entryTemperature.get_text()), "0.0") << "a role without a temperature shows 0.0";
    EXPECT_EQ(readFile(configFolder() + "/teacher_config.ini"), "ai_model_temperature = 0.0");
    EXPECT_EQ(viewText(page.textviewRequirements), "") << "the writer's texts do not leak into the teacher";

    page.entryTemperature.set_text("warm");
    EXPECT_EQ(config.getRoleValue("teacher", "ai_model_temperature"), "warm") << "stored as typed";
    // Two insertions make two buffer changes, and the file must end up with the whole text, not
    // just the last piece. The equals sign, line break and tab check that the description is
    // stored as plain text and not parsed as a key and value.
    page.textviewRoleDescription.get_buffer()->insert_at_cursor("Explain");
    page.textviewRoleDescription.get_buffer()->insert_at_cursor(" step = by step.\n\tThen ask.");
    EXPECT_EQ(readFile(configFolder() + "/teacher_role_description.ini"), "Explain step = by step.\n\tThen ask.");
    // Editing the teacher must leave the writer's text and temperature as they were set at the
    // start.
    EXPECT_EQ(config.loadRoleTexts("writer").requirements, "Short sentences.");
    EXPECT_EQ(config.getRoleValue("writer", "ai_model_temperature"), "0.8");
}

// A stored path is split into folder, name and file type for display and joined again on each
// edit. For example, the folder plus "/talk.wav" shows as "talk", the folder and entry 1 of the
// type list.
TEST_F(SettingsDialogTest, OutputPathIsWrittenOnlyWithNameTypeAndFolder) {
    config.addModel("Voice", "gpt-4o-mini-tts", "openai", "tts");
    config.addModel("Image", "gpt-image-1", "openai", "image_generation");
    const std::string folder = parlavox_test::makeTempFolder("parlavox-output-");
    // Must be stored before open(), which is when the section takes the path apart.
    config.setValue("tts_audio_file_path", folder + "/talk.wav");
    open(0, 6);
    auto& speech = settings.getModelConfigPage().speechSection;
    EXPECT_EQ(items(speech.dropdownFileType),
              (std::vector<std::string>{".mp3", ".wav", ".flac", ".aac", ".opus", ".pcm"}));
    EXPECT_EQ(std::string(speech.entryFileName.get_text()), "talk");
    EXPECT_EQ(std::string(speech.entryFolder.get_text()), folder);
    EXPECT_EQ(selected(speech.dropdownFileType), 1);
    EXPECT_FALSE(speech.entryFolder.get_editable());
    EXPECT_EQ(settingsChanged, 0) << "opening writes no path";

    // With no name there is no complete path, so nothing is written and nothing is announced. The
    // next edit, which fills the name again, is the first of the three changes counted below.
    speech.entryFileName.set_text("");
    EXPECT_EQ(config.getValue("tts_audio_file_path"), folder + "/talk.wav") << "a half-filled section keeps the path";
    speech.entryFileName.set_text("speech");
    EXPECT_EQ(config.getValue("tts_audio_file_path"), folder + "/speech.wav");
    speech.dropdownFileType.set_selected(0);
    EXPECT_EQ(config.getValue("tts_audio_file_path"), folder + "/speech.mp3");
    const std::string other = folder + "/other";
    // The folder entry cannot be typed into, so the new folder is handed to the section directly,
    // without showing a chooser.
    speech.applyChosenFolder(other);
    EXPECT_EQ(config.getValue("tts_audio_file_path"), other + "/speech.mp3");
    // One each for the name "speech", the type .mp3 and the new folder. The emptied name did not
    // count.
    EXPECT_EQ(settingsChanged, 3);

    // The dialog is already open, so it has to be opened again to pick up a path written straight
    // to the config.
    config.setValue("image_generation_file_path", folder + "/cat.jpg");
    open(0, 7);
    auto& image = settings.getModelConfigPage().imageSection;
    EXPECT_EQ(items(image.dropdownFileType), (std::vector<std::string>{".png", ".jpg", ".webp"}));
    EXPECT_EQ(image.dropdownFileType.get_selected(), 1u) << "jpeg counts as .jpg";
    // Only the extension changes: cat.jpg becomes cat.webp in the same folder.
    image.dropdownFileType.set_selected(2);
    EXPECT_EQ(config.getValue("image_generation_file_path"), folder + "/cat.webp");
    parlavox_test::removeTree(folder);
}

// A file name with "=" in it (take=1) is stored, read back and shown again; requests write where the user asked.
TEST_F(SettingsDialogTest, FileNamesWithEqualsSignsAreKept) {
    config.addModel("Voice", "gpt-4o-mini-tts", "openai", "tts");
    const std::string folder = parlavox_test::makeTempFolder("parlavox-output-");
    config.setValue("tts_audio_file_path", folder + "/talk.mp3");
    open(0, 6);
    auto& speech = settings.getModelConfigPage().speechSection;
    // The names put the equals sign in the middle, at the end, at the start and between blanks.
    // "a=b=" has to give a path ending in "/a=b=.mp3", so reading the line back may split it only
    // at the first equals sign.
    for (const std::string name : {"take=1", "a=b=", "=start", "x = y"}) {
        speech.entryFileName.set_text(name);
        EXPECT_EQ(config.getValue("tts_audio_file_path"), folder + "/" + name + ".mp3");
        // Opening again fills the entry from the config, so the check below does not just see the
        // text set above.
        open(0, 6);
        EXPECT_EQ(std::string(speech.entryFileName.get_text()), name) << "shown again after reopening";
    }
    const std::string ini = parlavox_test::readFile(configFolder() + "/Parlavox.ini");
    // The first and the last occurrence are at the same place only if the key is not repeated.
    EXPECT_EQ(ini.find("tts_audio_file_path"), ini.rfind("tts_audio_file_path"))
        << "one line for the path, however often it was rewritten";
    parlavox_test::removeTree(folder);
}

// The file types offered are those of the model the speaker (or the image role) has chosen, not of whatever model
// the main window shows for its own role when it opens the dialog.
TEST_F(SettingsDialogTest, FileTypesFollowTheModelChosenForTheRoleShown) {
    // The order matters, because the stored indexes count only models of the same type. Speech
    // index 0 is "Voice", 1 "Gemini voice" and 2 "Realtime voice", although "Chat" and the image
    // models are added in between. Image index 0 is "Image" and 1 "Imagen".
    config.addModel("Voice", "gpt-4o-mini-tts", "openai", "tts");
    config.addModel("Gemini voice", "gemini-2.5-flash-preview-tts", "google_gemini", "tts");
    config.addModel("Chat", "gemini-2.5-pro", "google_gemini", "text");
    config.addModel("Image", "gpt-image-1", "openai", "image_generation");
    config.addModel("Imagen", "imagen-4.0-generate-001", "google_gemini", "image_generation");
    config.addModel("Realtime voice", "gpt-realtime-2.1-mini", "openai", "tts");
    const std::vector<std::string> openaiAudio = {".mp3", ".wav", ".flac", ".aac", ".opus", ".pcm"};
    struct Case {
        const char* ttsIndex;
        const char* imageIndex;
        int role;
        const char* handedOver; // the main window's current model
        std::vector<std::string> speechTypes;
        std::vector<std::string> imageTypes;
    };
    // In the third row the main window hands over gpt-4o-mini-tts while the speaker has index 1,
    // so only .wav may be offered. The fifth row has an index beyond the list and an empty one,
    // and both give the same types as index 0.
    const std::vector<Case> cases = {
        {"0", "0", 0, "gemini-2.5-pro", openaiAudio, {".png", ".jpg", ".webp"}},
        {"1", "1", 0, "gemini-2.5-pro", {".wav"}, {".png", ".jpg"}},
        {"1", "0", 6, "gpt-4o-mini-tts", {".wav"}, {".png", ".jpg", ".webp"}},
        {"0", "1", 7, "gpt-image-1", openaiAudio, {".png", ".jpg"}},
        {"9", "", 6, "", openaiAudio, {".png", ".jpg", ".webp"}},
        // A Realtime model's speech is always a WAV file: the list offers nothing else.
        {"2", "0", 6, "gpt-realtime-2.1-mini", {".wav"}, {".png", ".jpg", ".webp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("tts ") + c.ttsIndex + ", image " + c.imageIndex);
        config.setValue("tts_model_index", c.ttsIndex);
        config.setValue("image_generation_model_index", c.imageIndex);
        open(0, c.role, c.handedOver);
        auto& page = settings.getModelConfigPage();
        EXPECT_EQ(items(page.speechSection.dropdownFileType), c.speechTypes);
        EXPECT_EQ(items(page.imageSection.dropdownFileType), c.imageTypes);
        // Following the role into the dialog shows the same.
        settings.whenRoleChanged(6);
        EXPECT_EQ(items(page.speechSection.dropdownFileType), c.speechTypes);
        settings.close();
    }
}

// Outputs get time-stamped names, so the configured file never exists: the chooser starts in its folder when that
// folder exists.
TEST_F(SettingsDialogTest, FolderChoosersStartInTheConfiguredFolder) {
    const std::string home = parlavox_test::makeTempFolder("parlavox-dirs-");
    const std::string pictures = home + "/Pictures";
    // The .keep files are there only so that their folders exist.
    parlavox_test::writeFile(pictures + "/.keep", "");
    parlavox_test::writeFile(std::string(g_getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs",
                             "XDG_PICTURES_DIR=\"" + pictures + "\"\n");
    // GLib caches the special folders, so without a reload it would not notice the Pictures folder
    // written above.
    g_reload_user_special_dirs_cache();
    const std::string audio = home + "/audio";
    const std::string images = home + "/images";
    parlavox_test::writeFile(audio + "/.keep", "");
    parlavox_test::writeFile(images + "/.keep", "");
    open(0, 6);
    // Waits until the dialog is on screen before choosers are opened from it.
    parlavox_test::iterateUntil([&] { return settings.get_mapped(); });
    auto& page = settings.getModelConfigPage();

    struct Case {
        std::string speechPath;
        std::string imagePath;
        std::string speechStart; // "" when the desktop chooses
        std::string imageStart;
    };
    // The rows are an existing folder, a folder that is missing and no path at all. In the last
    // two, images fall back to the Pictures folder, while speech has no fallback of its own.
    const std::vector<Case> cases = {
        {audio + "/talk.mp3", images + "/cat.png", audio, images},
        {home + "/gone/talk.mp3", home + "/gone/cat.png", "", pictures},
        {"", "", "", pictures},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speechPath + " / " + c.imagePath);
        config.setValue("tts_audio_file_path", c.speechPath);
        config.setValue("image_generation_file_path", c.imagePath);
        EXPECT_TRUE(click(page.speechSection.buttonSet));
        ASSERT_TRUE(page.speechSection.folderChooser);
        EXPECT_EQ(std::string(page.speechSection.folderChooser->get_title()), text(0, "set_folder"));
        EXPECT_EQ(page.speechSection.folderChooser->get_action(), Gtk::FileChooser::Action::SELECT_FOLDER);
        // With no fixed start folder there is nothing to wait for. It is enough that a folder, if
        // one is reported, is not the missing one.
        if (!c.speechStart.empty()) {
            EXPECT_EQ(currentFolder(*page.speechSection.folderChooser), c.speechStart);
        } else if (auto folder = page.speechSection.folderChooser->get_current_folder()) {
            EXPECT_NE(folder->get_path(), home + "/gone");
        }
        page.speechSection.folderChooser->hide();
        // Let GTK take the hidden chooser's dialog down before the next click replaces the chooser.
        parlavox_test::iterateFor(std::chrono::milliseconds(100));

        EXPECT_TRUE(click(page.imageSection.buttonSet));
        ASSERT_TRUE(page.imageSection.folderChooser);
        EXPECT_EQ(currentFolder(*page.imageSection.folderChooser), c.imageStart);
        page.imageSection.folderChooser->hide();
        parlavox_test::iterateFor(std::chrono::milliseconds(100));
        EXPECT_EQ(config.getValue("image_generation_file_path"), c.imagePath)
            << "an unanswered chooser changes nothing";
    }
    parlavox_test::removeTree(home);
    g_reload_user_special_dirs_cache();
}
