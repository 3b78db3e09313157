#pragma once

#include "MainWindowFixture.h"
#include "support/FakeProviderServer.h"

#include <gtkmm/stringlist.h>

#include <glib.h>

#include <string>
#include <vector>

// A main window whose providers are a loopback server, with both API keys in the test keyring and the
// generated files in a folder of the test's own.
class WorkflowFixture : public MainWindowFixture {
protected:
    parlavox_test::FakeProviderServer server;
    std::string folder;

    void SetUp() override {
        g_unsetenv("OPENAI_API_KEY");
        g_unsetenv("GEMINI_API_KEY");
        server.pointProvidersHere(config);
        folder = parlavox_test::makeTempFolder("parlavox-workflow-");
        config.setValue("openai_api_key", "test-openai-key");
        config.setValue("gemini_api_key", "test-gemini-key");
    }

    void TearDown() override {
        closeWindow();
        // The keyring outlives the test; later tests must not find these keys.
        config.setValue("openai_api_key", "");
        config.setValue("gemini_api_key", "");
        parlavox_test::removeTree(folder);
    }

    void closeWindow() { MainWindowFixture::TearDown(); }

    void startInRole(const std::string& roleId) {
        config.setValue("ai_role_index", std::to_string(positionOf(AppCatalog().roleIds, roleId)));
    }

    // Clicks a button the way a user can: only when it is shown and sensitive.
    void click(std::string_view name) {
        auto& button = widget<Gtk::Button>(name);
        ASSERT_TRUE(button.get_visible()) << name;
        ASSERT_TRUE(button.get_sensitive()) << name;
        g_signal_emit_by_name(button.gobj(), "clicked");
    }

    bool sensitive(std::string_view name) { return widget<Gtk::Widget>(name).get_sensitive(); }
    bool shown(std::string_view name) { return widget<Gtk::Widget>(name).get_visible(); }

    std::string chatHistory() { return textView("scrolledwindowChatHistory").get_buffer()->get_text(true); }

    void selectModel(guint position) {
        widget<Gtk::DropDown>("dropdownAIModel").set_selected(position);
        settle();
    }

    static std::vector<std::string> itemsOf(const Gtk::DropDown& dropDown) {
        std::vector<std::string> items;
        if (auto list = std::dynamic_pointer_cast<const Gtk::StringList>(dropDown.get_model())) {
            for (guint i = 0; i < list->get_n_items(); ++i) {
                items.push_back(list->get_string(i));
            }
        }
        return items;
    }

    static std::string selectedText(const Gtk::DropDown& dropDown) {
        const auto items = itemsOf(dropDown);
        const guint selected = dropDown.get_selected();
        return selected < items.size() ? items[selected] : std::string();
    }
};
