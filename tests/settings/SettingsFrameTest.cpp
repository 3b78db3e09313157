/*
 * Drives a real settings dialog through the widgets of its pages and compares what they show with
 * the configuration, the interface texts and the licence data. GoogleTest builds a new fixture for
 * each test, so the dialog and its change counter start fresh. A test usually prepares files or
 * values first, because opening the dialog is what loads them, then calls open() and reads or
 * changes widgets directly. The settingsChanged counter separates a real change of settings from
 * mere relabelling or filling of the pages.
 */
#include "SettingsDialogFixture.h"

#include "text/AppLicenses.h"

#include "ParlavoxVersion.h"

#include <gtkmm/window.h>

using parlavox_test::configFolder;
using parlavox_test::writeFile;

// Two openings of the same dialog object with different files on disk. The page references taken
// after the first opening are used again after the second, so closing has to hide the pages, not
// destroy them.
TEST_F(SettingsDialogTest, OpeningShowsTheFilesAndEachOpeningReadsThemAgain) {
    // Stored before Parlavox.ini is replaced below. The page must still report the key as saved,
    // because its place is the keyring and not that file.
    config.setValue("openai_api_key", "sk-opening-test");
    // Names and model ids pair up by position: "My GPT" belongs to gpt-4.1, so the id entry shows
    // gpt-4.1 while the first model is selected. The key index 5 is deliberately too large and
    // must fall back to 0.
    writeFile(configFolder() + "/Parlavox.ini", "ai_model_custom_names = My GPT,Flash\n"
                                                "ai_model_names = gpt-4.1,gemini-2.5-flash\n"
                                                "openai_models = gpt-4.1\n"
                                                "google_gemini_models = gemini-2.5-flash\n"
                                                "text_models = gpt-4.1,gemini-2.5-flash\n"
                                                "enable_imagen_watermark = true\n"
                                                "gemini_base_url = http://127.0.0.1:8080\n"
                                                "api_key_name_index = 5");
    writeFile(configFolder() + "/teacher_config.ini", "ai_model_temperature = 0.4");
    // The line break and the " = " must come back unchanged: this file is plain text, not a list
    // of keys and values like the other two.
    writeFile(configFolder() + "/teacher_role_description.ini", "You teach.\nPatiently = kindly.");
    open(0, 3);

    auto& roles = settings.getModelConfigPage();
    EXPECT_EQ(selected(roles.dropdownRole), 3);
    EXPECT_EQ(std::string(roles.entryTemperature.get_text()), "0.4");
    EXPECT_EQ(viewText(roles.textviewRoleDescription), "You teach.\nPatiently = kindly.");
    auto& models = settings.getModelsPage();
    EXPECT_EQ(items(models.dropdownModels), (std::vector<std::string>{"My GPT", "Flash"}));
    EXPECT_EQ(std::string(models.entryModelId.get_text()), "gpt-4.1");
    EXPECT_TRUE(settings.getAdvancedPage().checkbuttonWatermark.get_active());
    EXPECT_EQ(std::string(settings.getAdvancedPage().baseUrlRows[2].entry.get_text()), "http://127.0.0.1:8080");
    auto& keys = settings.getApiKeysPage();
    EXPECT_EQ(selected(keys.dropdownKeyName), 0) << "an index beyond the key names opens the first one";
    EXPECT_TRUE(keys.buttonModify.get_visible());
    EXPECT_EQ(std::string(keys.labelMessage.get_text()),
              text(0, "openai_api_key_is_saved") + "\n" + text(0, "api_key_kept_in_keyring"));

    settings.close();
    EXPECT_FALSE(settings.get_visible());
    writeFile(configFolder() + "/teacher_config.ini", "ai_model_temperature = 0.9");
    // This file no longer mentions the watermark, so the switch that was on must go off at the
    // next opening. A state left over from the first opening would show here.
    writeFile(configFolder() + "/Parlavox.ini", "ai_model_custom_names = Renamed\nai_model_names = gpt-4.1");
    open(0, 3);
    EXPECT_TRUE(settings.get_visible());
    EXPECT_EQ(std::string(roles.entryTemperature.get_text()), "0.9");
    EXPECT_EQ(items(models.dropdownModels), (std::vector<std::string>{"Renamed"}));
    EXPECT_FALSE(settings.getAdvancedPage().checkbuttonWatermark.get_active());
    // Opening turned the switch from on to off, and that change was itself stored, which is why
    // the line is in a file that was written without it.
    EXPECT_NE(iniFile().find("enable_imagen_watermark = false"), std::string::npos)
        << "the switch writes the state it was set to";
}

TEST_F(SettingsDialogTest, ClosingHidesTheDialogAndBringsBackItsParent) {
    Gtk::Window mainWindow;
    mainWindow.set_visible(true);
    settings.set_transient_for(mainWindow);
    open();
    parlavox_test::iterateUntil([&] { return settings.get_mapped(); });
    settings.getStack().set_visible_child("advanced_page");
    settings.close();
    // Gives the main loop time to carry out whatever closing has queued, so that the checks see
    // the settled state of both windows.
    parlavox_test::iterateFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(settings.get_visible());
    EXPECT_TRUE(mainWindow.get_visible());
    open();
    EXPECT_TRUE(settings.get_visible());
    EXPECT_EQ(settings.getStack().get_visible_child_name(), "advanced_page") << "the page stays as it was left";
    mainWindow.set_visible(false);
}

// The pages that are not shown do not widen the dialog: it opens at its default width, which fits small screens.
TEST_F(SettingsDialogTest, TheDialogOpensAtItsDefaultWidthInEachLanguage) {
    for (int language : {0, 1, 2}) {
        SCOPED_TRACE(language);
        open(language);
        // A window has no width until it has been laid out, so being visible is not enough for the
        // comparison below.
        ASSERT_TRUE(parlavox_test::iterateUntil([&] { return settings.get_mapped() && settings.get_width() > 0; }));
        EXPECT_EQ(settings.get_width(), 900);
        settings.close();
    }
}

TEST_F(SettingsDialogTest, LanguageChangeRelabelsTheOpenDialogAndKeepsItsSelections) {
    config.addModel("My GPT", "gpt-4.1", "openai", "text");
    open(0, 3);
    auto& keys = settings.getApiKeysPage();
    auto& about = settings.getAboutPage();
    auto& models = settings.getModelsPage();
    // The selections made from here on avoid position 0, since a list that is refilled and falls
    // back to its first entry would otherwise pass unnoticed. Position 2 is the Gemini key, which
    // the fixture has cleared, hence the "not found" message expected later.
    keys.dropdownKeyName.set_selected(2);
    about.dropdownLicense.set_selected(1);
    models.whenButtonAddModelClicked();
    models.dropdownType.set_selected(1);
    models.dropdownProvider.set_selected(2);

    // Nothing is reopened here: the call has to replace the texts and list entries in place, and
    // put back each selection by its position.
    settings.whenInterfaceLanguageChanged(2);

    EXPECT_EQ(std::string(settings.get_title()), text(2, "settings"));
    EXPECT_EQ(std::string(settings.getStack().get_page(models)->property_title().get_value()), text(2, "ai_models"));
    auto& roles = settings.getModelConfigPage();
    EXPECT_EQ(items(roles.dropdownRole), texts.getLocalizedRoleNames(2));
    EXPECT_EQ(selected(roles.dropdownRole), 3);
    EXPECT_EQ(std::string(roles.labelTemperature.get_text()), text(2, "ai_model_temperature"));
    EXPECT_EQ(items(keys.dropdownKeyName), texts.getLocalizedApiKeyNames(2));
    EXPECT_EQ(selected(keys.dropdownKeyName), 2);
    EXPECT_EQ(std::string(keys.labelMessage.get_text()), text(2, "gemini_api_key_is_not_found"));
    EXPECT_EQ(items(models.dropdownType), texts.getLocalizedModelTypeNames(2));
    EXPECT_EQ(items(models.dropdownProvider), texts.getLocalizedProviderNames(2));
    EXPECT_EQ(selected(models.dropdownType), 1) << "a model being added keeps its type";
    EXPECT_EQ(selected(models.dropdownProvider), 2);
    EXPECT_EQ(items(about.dropdownLicense), texts.getLocalizedLicensePageNames(2));
    EXPECT_EQ(selected(about.dropdownLicense), 1);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the text begins with the note.
    EXPECT_EQ(viewText(about.textviewLicense).rfind(text(2, "library_licenses_note") + "\n\n", 0), 0u);
    // Refilling the lists and restoring their selections must not be taken for a choice made by
    // the user.
    EXPECT_EQ(settingsChanged, 0);

    // The main window's role follows into the open dialog, but not while the dialog is being opened.
    settings.whenRoleChanged(6);
    EXPECT_EQ(selected(roles.dropdownRole), 6);
    EXPECT_TRUE(roles.speechSection.get_visible());
    EXPECT_EQ(settingsChanged, 1);
    // Position 42 lies beyond the role list. It is ignored rather than clamped, so role 6 stays
    // selected.
    settings.whenRoleChanged(42);
    EXPECT_EQ(selected(roles.dropdownRole), 6);
}

TEST_F(SettingsDialogTest, AboutPageShowsTheProductAndEveryLinkedLibraryWithItsFullLicence) {
    open();
    auto& about = settings.getAboutPage();
    EXPECT_EQ(std::string(about.labelAbout.get_text()), "Parlavox " PARLAVOX_VERSION "\n\n" + text(0, "software_note"));
    EXPECT_EQ(viewText(about.textviewLicense), text(0, "app_license_text"));

    about.dropdownLicense.set_selected(1);
    const std::string shown = viewText(about.textviewLicense);
    EXPECT_EQ(shown.rfind(text(0, "library_licenses_note") + "\n\n1. gtkmm\n", 0), 0u);
    const auto& libraries = AppLicenses::getLibraries();
    // These names are written out here on purpose. The loop further down walks getLibraries()
    // itself, so it could not notice a library missing from that table.
    for (const char* name : {"gtkmm", "glibmm", "libsigc++", "GTK", "GLib", "libsoup", "JSON-GLib", "libsecret",
                             "libVLC", "Cairo", "Pango", "HarfBuzz"}) {
        EXPECT_NE(shown.find(". " + std::string(name)), std::string::npos) << name;
    }
    // The search position only moves forward, so the entries must appear in table order. A licence
    // is looked for after its own library's heading, so a copy printed under an earlier library
    // does not count for a later one with the same licence.
    std::size_t at = 0;
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        const std::string heading = std::to_string(i + 1) + ". " + libraries[i].name +
                                    "\nProject: " + libraries[i].address + "\nLicense: " + libraries[i].licenseName +
                                    "\n";
        at = shown.find(heading, at);
        ASSERT_NE(at, std::string::npos) << heading;
        for (const auto& id : libraries[i].licenseTextIds) {
            const std::string full = AppLicenses::getLicenseText(id);
            // An empty text would be found at any position and let the next check pass, so the
            // length is checked first.
            ASSERT_GT(full.size(), 1000u) << id;
            at = shown.find(full, at);
            ASSERT_NE(at, std::string::npos) << libraries[i].name << " lacks the full text of " << id;
        }
    }
    EXPECT_NE(AppLicenses::getLicenseText("LGPL-2.1").find("Version 2.1, February 1999"), std::string::npos);
    EXPECT_NE(AppLicenses::getLicenseText("GPL-3").find("Version 3, 29 June 2007"), std::string::npos);

    // Each opening starts again on the product's own licence.
    settings.close();
    open();
    // Position 1 was selected at closing. Unlike the visible page of the stack, this selection is
    // not kept between openings.
    EXPECT_EQ(selected(about.dropdownLicense), 0);
    EXPECT_EQ(viewText(about.textviewLicense), text(0, "app_license_text"));
}

TEST_F(SettingsDialogTest, LanguageAndRoleGivenBeforeTheFirstOpeningAreKeptAndWriteNothing) {
    // No open() has run yet, so both calls can only leave their values for later: the getters
    // return them, but no change is signalled and no role is written to the configuration.
    settings.whenInterfaceLanguageChanged(2);
    settings.whenRoleChanged(6);
    EXPECT_EQ(settings.getInterfaceLanguage(), 2);
    EXPECT_EQ(settings.getRolePosition(), 6);
    EXPECT_EQ(settingsChanged, 0);
    EXPECT_EQ(config.getValue("ai_role_index"), "");

    // Shown without being prepared, the dialog still has its pages, labelled in the language it was given.
    settings.set_visible(true);
    ASSERT_NE(settings.get_content_area()->get_first_child(), nullptr);
    EXPECT_EQ(std::string(settings.get_title()), text(2, "settings"));
    auto& roles = settings.getModelConfigPage();
    EXPECT_EQ(std::string(settings.getStack().get_page(roles)->property_title().get_value()),
              text(2, "ai_model_configuration"));
    EXPECT_EQ(items(roles.dropdownRole), texts.getLocalizedRoleNames(2));
    EXPECT_EQ(selected(roles.dropdownRole), 6);
    // Building the pages and selecting role 6 in them is still not a change of settings.
    EXPECT_EQ(settingsChanged, 0);

    // A regular opening brings its own language and role, which replace the ones given earlier.
    open(0, 1);
    EXPECT_EQ(std::string(settings.get_title()), text(0, "settings"));
    EXPECT_EQ(selected(roles.dropdownRole), 1);
}

// Switching the language while the information page is shown: its text gets the height the new wording needs (the
// Polish note is longer than the English one), in every order of languages.
TEST_F(SettingsDialogTest, InformationTextIsShownWholeAfterTheLanguageChanges) {
    auto& about = settings.getAboutPage();
    // Asks the label how tall it must be for its current text at its current width. The width
    // matters because wrapped text needs more lines when it is narrower, so the value is computed
    // anew at each call.
    const auto neededHeight = [&] {
        int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
        about.labelAbout.measure(Gtk::Orientation::VERTICAL, about.labelAbout.get_width(), minimum, natural,
                                 minimumBaseline, naturalBaseline);
        return minimum;
    };
    for (const auto& [first, then] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {2, 1}, {0, 2}}) {
        SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(then));
        open(first);
        // The label only gets a size while its page is the one shown, so the page is selected
        // before the language changes.
        settings.getStack().set_visible_child("about_page");
        ASSERT_TRUE(parlavox_test::iterateUntil([&] { return about.labelAbout.get_mapped(); }));
        settings.whenInterfaceLanguageChanged(then);
        // The new height arrives with a later layout pass in the main loop. The result of the wait
        // is left unchecked because the comparison below reports both heights if it runs out.
        parlavox_test::iterateUntil([&] { return about.labelAbout.get_height() >= neededHeight(); });
        EXPECT_GE(about.labelAbout.get_height(), neededHeight()) << "the last line is cut off";
        EXPECT_EQ(std::string(about.labelAbout.get_text()),
                  "Parlavox " PARLAVOX_VERSION "\n\n" + text(then, "software_note"));
        settings.close();
    }
}

// Plain http sends the API key unencrypted: only loopback and private-network hosts may have it.
TEST_F(SettingsDialogTest, AdvancedPageMarksAddressesThatAreNotUsed) {
    open();
    auto& entry = settings.getAdvancedPage().baseUrlRows[0].entry;
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},
        {"https://gateway.example.com/v1", false},
        {"http://127.0.0.1:11434", false},
        {"http://192.168.1.20:8080", false},
        {"http://gpu-box.local", false},
        {"http://api.openai.com", true},
        {"http://gateway.example.com/v1", true},
        {"ftp://192.168.1.20", true},
    };
    for (const auto& [address, marked] : cases) {
        // The main loop does not run between this call and the checks, so the marking, the tooltip
        // and the storing must all happen while the text is being set.
        entry.set_text(address);
        EXPECT_EQ(entry.has_css_class("error"), marked) << address;
        EXPECT_EQ(std::string(entry.get_tooltip_text()), marked ? text(0, "base_url_unusable") : "") << address;
        EXPECT_EQ(config.getValue("openai_base_url"), address) << "stored as typed";
    }
    // The last case left the entry marked, so there is a tooltip to translate. Ending the list
    // with an accepted address would leave it empty and break this check.
    settings.whenInterfaceLanguageChanged(1);
    EXPECT_EQ(std::string(entry.get_tooltip_text()), text(1, "base_url_unusable"));
}
