// Pictures of the settings dialog: every page in each interface language, for looking at the layout
// (settings-<page>-<en|pl|zh>.png), and the models page with the provider's model list open
// (screenshot-settings-provider-list-en.png), into $PARLAVOX_SCREENSHOT_DIR (default: the current folder).
#include <gtest/gtest.h>

#include "settings/AppSettings.h"
#include "support/FakeProviderServer.h"
#include "support/ProviderModelLists.h"
#include "support/TestEnvironment.h"

#include <gtkmm/settings.h>

#include <glib.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>

namespace {

// The window's current picture, with an open popover drawn where it shows on the screen (a popover is a surface
// of its own, left out of the window's picture); nothing while GTK still has a relayout pending (a long text view
// validates its lines in the background), so the caller tries again.
GskRenderNode* renderWindow(GtkWidget* window, GtkWidget* popover) {
    GtkSnapshot* snapshot = gtk_snapshot_new();
    for (GtkWidget* part : {window, popover}) {
        if (part == nullptr || !gtk_widget_get_mapped(part))
            continue;
        gtk_snapshot_save(snapshot);
        if (part == popover) {
            double windowX = 0, windowY = 0, popoverX = 0, popoverY = 0;
            gtk_native_get_surface_transform(GTK_NATIVE(window), &windowX, &windowY);
            gtk_native_get_surface_transform(GTK_NATIVE(popover), &popoverX, &popoverY);
            GdkPopup* surface = GDK_POPUP(gtk_native_get_surface(GTK_NATIVE(popover)));
            const graphene_point_t at =
                GRAPHENE_POINT_INIT(static_cast<float>(gdk_popup_get_position_x(surface) + popoverX - windowX),
                                    static_cast<float>(gdk_popup_get_position_y(surface) + popoverY - windowY));
            gtk_snapshot_translate(snapshot, &at);
        }
        g_autoptr(GdkPaintable) paintable = gtk_widget_paintable_new(part);
        gdk_paintable_snapshot(paintable, snapshot, gtk_widget_get_width(part), gtk_widget_get_height(part));
        gtk_snapshot_restore(snapshot);
    }
    return gtk_snapshot_free_to_node(snapshot);
}

void savePicture(Gtk::Widget& window, const std::string& path, Gtk::Widget* popover = nullptr) {
    GskRenderNode* node = nullptr;
    GtkWidget* popoverWidget = popover != nullptr ? popover->gobj() : nullptr;
    parlavox_test::iterateUntil([&] { return (node = renderWindow(window.gobj(), popoverWidget)) != nullptr; });
    ASSERT_NE(node, nullptr) << path;
    GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(window.gobj()));
    // The window's own area: a popover's shadow may reach beyond it.
    const graphene_rect_t area =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(window.get_width()), static_cast<float>(window.get_height()));
    g_autoptr(GdkTexture) texture = gsk_renderer_render_texture(renderer, node, popover != nullptr ? &area : nullptr);
    EXPECT_TRUE(gdk_texture_save_to_png(texture, path.c_str()));
    gsk_render_node_unref(node);
}

// The settings pictures show GTK's default light theme, whatever a maker that ran before in this process asked for.
class SettingsScreenshots : public testing::Test {
protected:
    void SetUp() override { Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false; }

    const char* const target = g_getenv("PARLAVOX_SCREENSHOT_DIR");
    const std::string folder = target != nullptr ? target : ".";
};

} // namespace

TEST_F(SettingsScreenshots, SavePages) {
    const std::string prefix = folder + "/settings-";
    AppConfig config;
    config.addModel("GPT 4o", "gpt-4o", "openai", "text");
    config.addModel("Speech", "gpt-4o-mini-tts", "openai", "tts");
    config.setRoleValue("translator", settings_keys::aiModelTemperature, "0.7");
    config.saveRoleText("translator", "role_description", "You are a careful translator.");

    AppSettings settings;
    const char* languages[] = {"en", "pl", "zh"};
    for (int language : {0, 1, 2}) {
        for (const char* page : {"model_config_page", "models_page", "api_keys_page", "advanced_page", "about_page"}) {
            settings.prepareToShow(language, 0, "gpt-4o-mini-tts", ApiKeyPresence{true, false, false});
            settings.getStack().set_visible_child(page);
            settings.set_visible(true);
            parlavox_test::iterateFor(std::chrono::milliseconds(400));
            savePicture(settings, prefix + page + "-" + languages[language] + ".png");
        }
        for (int role : {6, 7}) {
            settings.prepareToShow(language, role, "gpt-4o-mini-tts", ApiKeyPresence{});
            settings.getStack().set_visible_child("model_config_page");
            parlavox_test::iterateFor(std::chrono::milliseconds(400));
            savePicture(settings, prefix + "role" + std::to_string(role) + "-" + languages[language] + ".png");
        }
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

// The provider's list, open while adding a model, in a dialog of its own: the one above has grown wider than the
// test display, where a popover cannot be placed.
TEST_F(SettingsScreenshots, SaveProviderList) {
    AppConfig config;
    config.addModel("Claude Opus", "claude-opus-4-8", "claude_ai", "text");
    parlavox_test::FakeProviderServer server;
    parlavox_test::serveModelLists(server);
    server.pointProvidersHere(config);

    AppSettings settings;
    settings.prepareToShow(0, 0, "", ApiKeyPresence{});
    settings.getStack().set_visible_child("models_page");
    settings.set_visible(true);
    auto& page = settings.getModelsPage();
    page.whenButtonAddModelClicked();
    page.dropdownProvider.set_selected(1);
    parlavox_test::iterateFor(std::chrono::milliseconds(400));
    page.buttonProviderList.popup();
    EXPECT_TRUE(parlavox_test::iterateUntil([&] { return !page.buttonProviderList.isLoading(); }));
    parlavox_test::iterateFor(std::chrono::milliseconds(400));
    savePicture(settings, folder + "/screenshot-settings-provider-list-en.png", page.buttonProviderList.get_popover());
    settings.set_visible(false);
}
