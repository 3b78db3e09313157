// What screen readers say for the inputs of the settings dialog. GTK's test accessibility backend keeps the names
// where a test can read them; GTK picks its backend once per process, so this works only when no widget was made
// before (as when CTest runs each test on its own).
#include "SettingsDialogFixture.h"

#include <gtk/gtk.h>

namespace {

bool useTestAccessibility() {
    g_setenv("GTK_A11Y", "test", TRUE);
    Gtk::Label probe;
    GtkATContext* context =
        gtk_at_context_create(GTK_ACCESSIBLE_ROLE_LABEL, GTK_ACCESSIBLE(probe.gobj()), gdk_display_get_default());
    if (context == nullptr)
        return false;
    g_object_unref(context);
    return true;
}

std::string checkLabelledBy(Gtk::Widget& input, Gtk::Widget& caption) {
    char* wrong = gtk_test_accessible_check_relation(GTK_ACCESSIBLE(input.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY,
                                                     caption.gobj(), nullptr);
    const std::string result = wrong ? wrong : "";
    g_free(wrong);
    return result;
}

std::string checkLabel(Gtk::Widget& input, const std::string& expected) {
    char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(input.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                     expected.c_str());
    const std::string result = wrong ? wrong : "";
    g_free(wrong);
    return result;
}

} // namespace

TEST(SettingsAccessibility, EveryInputIsNamedByItsCaptionOrWhatItHolds) {
    const std::string previous = g_getenv("GTK_A11Y") ? g_getenv("GTK_A11Y") : "";
    if (!useTestAccessibility())
        GTEST_SKIP() << "accessibility is off in this process; run this test on its own";
    const GPrintFunc previousPrint = g_set_print_handler([](const char*) {});
    {
        AppSettings settings;
        for (int language : {0, 1}) {
            SCOPED_TRACE(language);
            settings.prepareToShow(language, 0, "", {});
            auto& roles = settings.getModelConfigPage();
            auto& models = settings.getModelsPage();
            auto& keys = settings.getApiKeysPage();
            auto& advanced = settings.getAdvancedPage();
            auto& about = settings.getAboutPage();
            struct Pair {
                const char* name;
                Gtk::Widget& input;
                Gtk::Widget& caption;
            };
            const Pair pairs[] = {
                {"role", roles.dropdownRole, roles.labelRole},
                {"temperature", roles.entryTemperature, roles.labelTemperature},
                {"role description", roles.textviewRoleDescription, roles.labelRoleDescription},
                {"requirements", roles.textviewRequirements, roles.labelRequirements},
                {"speech file name", roles.speechSection.entryFileName, roles.speechSection.labelFileName},
                {"speech folder", roles.speechSection.entryFolder, roles.speechSection.labelFolder},
                {"image file name", roles.imageSection.entryFileName, roles.imageSection.labelFileName},
                {"image folder", roles.imageSection.entryFolder, roles.imageSection.labelFolder},
                {"display name", models.entryCustomName, models.labelCustomName},
                {"model id", models.entryModelId, models.labelModelId},
                {"model type", models.dropdownType, models.labelType},
                {"provider", models.dropdownProvider, models.labelProvider},
                {"OpenAI address", advanced.baseUrlRows[0].entry, advanced.baseUrlRows[0].label},
                {"Gemini address", advanced.baseUrlRows[2].entry, advanced.baseUrlRows[2].label},
                {"licence page", about.dropdownLicense, about.labelLicense},
                {"licence text", about.textviewLicense, about.labelLicense},
            };
            for (const Pair& pair : pairs)
                EXPECT_EQ(checkLabelledBy(pair.input, pair.caption), "") << pair.name;

            const auto text = [&](const char* key) { return AppTexts().getText(language, key); };
            EXPECT_EQ(checkLabel(roles.speechSection.dropdownFileType, text("output_file_type")), "");
            EXPECT_EQ(checkLabel(models.dropdownModels, text("ai_models")), "");
            EXPECT_EQ(checkLabel(keys.dropdownKeyName, text("api_keys")), "");
            EXPECT_EQ(checkLabel(advanced.checkbuttonKeepConversations, text("keep_conversations")), "");
            EXPECT_EQ(checkLabel(advanced.buttonDeleteConversations, text("delete_all_conversations")), "");
            for (int position = 0; position < 3; ++position) {
                keys.dropdownKeyName.set_selected(position);
                EXPECT_EQ(checkLabel(keys.entryKey, AppTexts().getLocalizedApiKeyNames(language)[position]), "")
                    << "the key entry is named by the key it takes";
            }
            EXPECT_TRUE(GTK_IS_PASSWORD_ENTRY(keys.entryKey.gobj())) << "read as a password field";
            parlavox_test::iterateUntil([&] { return !keys.isWaiting(); });
        }
    }
    g_set_print_handler(previousPrint);
    if (previous.empty())
        g_unsetenv("GTK_A11Y");
    else
        g_setenv("GTK_A11Y", previous.c_str(), TRUE);
}
