// Not part of the normal run: saves a picture of every page in each interface language, for looking at the layout.
//   scripts/test-session.sh build/tests/test_settings --gtest_also_run_disabled_tests
//       --gtest_filter='SettingsScreenshots.*'
// writes settings-<page>-<en|pl|zh>.png into $PARLAVOX_SCREENSHOT_DIR (default: the current folder).
#include <gtest/gtest.h>

#include "settings/AppSettings.h"
#include "support/TestEnvironment.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>

namespace {

// The window's current picture; nothing while GTK still has a relayout pending (a long text view validates its
// lines in the background), so the caller tries again.
GskRenderNode* renderWindow(GtkWidget* widget) {
    // Returns null when the snapshot recorded nothing to draw. gtk_snapshot_free_to_node consumes
    // the snapshot, so the paintable alone is released here, and a node that comes back belongs to
    // the caller.
    GdkPaintable* paintable = gtk_widget_paintable_new(widget);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, gtk_widget_get_width(widget), gtk_widget_get_height(widget));
    g_object_unref(paintable);
    return gtk_snapshot_free_to_node(snapshot);
}

// Needs a window that is already on screen, since the picture is drawn with the window's own
// renderer. ASSERT_NE leaves just this helper, so a failed picture is reported and the caller goes
// on to the next one.
void savePicture(Gtk::Widget& window, const std::string& path) {
    GskRenderNode* node = nullptr;
    // The main loop runs between attempts, which lets GTK finish the relayout. Failed attempts
    // yield null, so the one node kept is the one unreferenced below.
    parlavox_test::iterateUntil([&] { return (node = renderWindow(window.gobj())) != nullptr; });
    ASSERT_NE(node, nullptr) << path;
    GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(window.gobj()));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, nullptr);
    EXPECT_TRUE(gdk_texture_save_to_png(texture, path.c_str()));
    g_object_unref(texture);
    gsk_render_node_unref(node);
}

} // namespace

TEST(SettingsScreenshots, DISABLED_SavePages) {
    const char* folder = g_getenv("PARLAVOX_SCREENSHOT_DIR");
    // With the variable unset the Polish models page goes to ./settings-models_page-pl.png.
    const std::string prefix = std::string(folder ? folder : ".") + "/settings-";
    AppConfig config;
    config.addModel("GPT 4o", "gpt-4o", "openai", "text");
    config.addModel("Speech", "gpt-4o-mini-tts", "openai", "tts");
    config.setRoleValue("translator", "ai_model_temperature", "0.7");
    config.saveRoleText("translator", "role_description", "You are a careful translator.");

    AppSettings settings;
    const char* languages[] = {"en", "pl", "zh"};
    for (int language : {0, 1, 2}) {
        for (const char* page : {"model_config_page", "models_page", "api_keys_page", "advanced_page", "about_page"}) {
            settings.prepareToShow(language, 0, "gpt-4o-mini-tts", ApiKeyPresence{true, false, false});
            settings.getStack().set_visible_child(page);
            settings.set_visible(true);
            // The loop must turn for a while after the switch so that the page is laid out and
            // drawn before the picture is taken.
            parlavox_test::iterateFor(std::chrono::milliseconds(400));
            savePicture(settings, prefix + page + "-" + languages[language] + ".png");
        }
        // The window is still visible from the page loop, so it is only prepared again for the
        // other role; the names become role6-en, role7-en and so on.
        for (int role : {6, 7}) {
            settings.prepareToShow(language, role, "gpt-4o-mini-tts", ApiKeyPresence{});
            settings.getStack().set_visible_child("model_config_page");
            parlavox_test::iterateFor(std::chrono::milliseconds(400));
            savePicture(settings, prefix + "role" + std::to_string(role) + "-" + languages[language] + ".png");
        }
        // Calls the button's handler directly to open the adding form. It comes after the page
        // loop, so that language's plain models_page picture is already saved.
        settings.getModelsPage().whenButtonAddModelClicked();
        settings.getStack().set_visible_child("models_page");
        parlavox_test::iterateFor(std::chrono::milliseconds(400));
        savePicture(settings, prefix + "models-adding-" + languages[language] + ".png");
        settings.getAboutPage().dropdownLicense.set_selected(1);
        settings.getStack().set_visible_child("about_page");
        parlavox_test::iterateFor(std::chrono::milliseconds(400));
        savePicture(settings, prefix + "about-libraries-" + languages[language] + ".png");
    }
    settings.set_visible(false);
}
