#pragma once

#include <gtest/gtest.h>

#include "layout/DropDownItems.h"
#include "settings/AppSettings.h"
#include "support/TestEnvironment.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Runs the main loop until the condition holds or the deadline passes, returning the longest single turn.
inline std::chrono::milliseconds longestTurnUntil(const std::function<bool()>& condition,
                                                  std::chrono::seconds deadline) {
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds longest{0};
    const auto end = Clock::now() + deadline;
    while (!condition() && Clock::now() < end) {
        const auto start = Clock::now();
        const bool dispatched = g_main_context_iteration(nullptr, FALSE);
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
        if (!dispatched)
            g_usleep(1000);
    }
    return longest;
}

// A real settings dialog on the test display, with its own configuration folder (from the test main) and no API
// key left in the session's keyring by an earlier test.
class SettingsDialogTest : public testing::Test {
protected:
    SettingsDialogTest() {
        for (const char* variable : {"OPENAI_API_KEY", "ANTHROPIC_API_KEY", "GEMINI_API_KEY"})
            g_unsetenv(variable);
        clearApiKeys();
        settings.signalSettingsChanged.connect([this] { ++settingsChanged; });
    }
    ~SettingsDialogTest() override {
        settings.set_visible(false);
        clearApiKeys();
    }

    void clearApiKeys() {
        for (const char* key : {"openai_api_key", "claude_ai_api_key", "gemini_api_key"})
            config.setValue(key, "");
    }

    // Opens the dialog as the main window does, and waits until the keyring has told the API keys page where the
    // keys are.
    void open(int language = 0, int role = 0, const std::string& modelId = "") {
        settings.prepareToShow(language, role, modelId, config.getApiKeyPresence());
        settings.set_visible(true);
        waitForKeyring();
    }

    // Lets the main loop run until the API keys page's keyring call has answered.
    void waitForKeyring() {
        auto& page = settings.getApiKeysPage();
        EXPECT_TRUE(parlavox_test::iterateUntil([&] { return !page.isWaiting(); }, std::chrono::seconds(20)));
    }

    // An interface text as the dialog looks it up.
    std::string text(int language, const std::string& key) const { return texts.getText(language, key); }
    std::string iniFile() const { return parlavox_test::readFile(parlavox_test::configFolder() + "/Parlavox.ini"); }

    static std::vector<std::string> items(const Gtk::DropDown& dropdown) {
        std::vector<std::string> result;
        auto list = std::dynamic_pointer_cast<Gtk::StringList>(const_cast<Gtk::DropDown&>(dropdown).get_model());
        for (guint i = 0; list && i < list->get_n_items(); ++i)
            result.emplace_back(list->get_string(i));
        return result;
    }
    static int selected(const Gtk::DropDown& dropdown) { return selectedPosition(dropdown); }
    // A click as a user can make it: only on a visible, sensitive button.
    static bool click(Gtk::Button& button) {
        if (!button.get_visible() || !button.get_sensitive())
            return false;
        g_signal_emit_by_name(button.gobj(), "clicked");
        return true;
    }
    static std::string viewText(Gtk::TextView& view) { return view.get_buffer()->get_text(true); }

    AppConfig config;
    AppTexts texts;
    AppSettings settings;
    int settingsChanged = 0;
};
