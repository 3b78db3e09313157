#include "SettingsDialogFixture.h"

#include "support/XTestInput.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

const char* const keyNames[] = {"openai_api_key", "claude_ai_api_key", "gemini_api_key"};
const char* const notFound[] = {"openai_api_key_is_not_found", "claudeai_api_key_is_not_found",
                                "gemini_api_key_is_not_found"};
const char* const saved[] = {"openai_api_key_is_saved", "claudeai_api_key_is_saved", "gemini_api_key_is_saved"};
const char* const inputNew[] = {"input_new_openai_api_key", "input_new_claudeai_api_key", "input_new_gemini_api_key"};

} // namespace

TEST_F(SettingsDialogTest, EachKeyGoesFromNotStoredToStoredToBeingReplaced) {
    open();
    settings.getStack().set_visible_child("api_keys_page");
    parlavox_test::iterateUntil([&] { return settings.get_mapped(); });
    auto& page = settings.getApiKeysPage();
    const auto expectEditable = [&](const std::string& message) {
        EXPECT_EQ(std::string(page.labelMessage.get_text()), message);
        EXPECT_TRUE(page.entryKey.get_visible());
        EXPECT_EQ(std::string(page.entryKey.get_text()), "");
        EXPECT_TRUE(page.buttonSave.get_visible());
        EXPECT_FALSE(page.buttonSave.get_sensitive());
        EXPECT_FALSE(page.buttonModify.get_visible());
    };
    const auto expectStored = [&](int position, int line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(std::string(page.labelMessage.get_text()),
                  text(0, saved[position]) + "\n" + text(0, "api_key_kept_in_keyring"));
        EXPECT_FALSE(page.entryKey.get_visible());
        EXPECT_EQ(std::string(page.entryKey.get_text()), "") << "a stored key is never shown";
        EXPECT_FALSE(page.buttonSave.get_visible());
        EXPECT_TRUE(page.buttonModify.get_visible());
        EXPECT_TRUE(page.buttonModify.get_sensitive());
        EXPECT_TRUE(page.buttonRemove.get_visible());
    };
    // A password field to screen readers, with the usual peek icon.
    EXPECT_TRUE(GTK_IS_PASSWORD_ENTRY(page.entryKey.gobj()));
    EXPECT_TRUE(page.entryKey.get_show_peek_icon());

    for (int position = 0; position < 3; ++position) {
        SCOPED_TRACE(keyNames[position]);
        page.dropdownKeyName.set_selected(position);
        expectEditable(text(0, notFound[position]));

        page.entryKey.set_text("  ");
        EXPECT_FALSE(page.buttonSave.get_sensitive());
        const std::string key = "sk-test-" + std::to_string(position);
        page.entryKey.set_text(" " + key + " ");
        EXPECT_TRUE(page.buttonSave.get_sensitive());
        EXPECT_TRUE(click(page.buttonSave));
        waitForKeyring();
        expectStored(position, __LINE__);
        EXPECT_EQ(config.getValue(keyNames[position]), key) << "used without the blanks around it";
        EXPECT_EQ(settingsChanged, 2 * position + 1);

        EXPECT_TRUE(click(page.buttonModify));
        expectEditable(text(0, inputNew[position]));
        Gtk::Widget* focus = settings.get_focus();
        EXPECT_TRUE(focus != nullptr && (focus == &page.entryKey || focus->get_parent() == &page.entryKey));
        // Another key name and back abandons the replacement.
        page.dropdownKeyName.set_selected((position + 1) % 3);
        page.dropdownKeyName.set_selected(position);
        expectStored(position, __LINE__);

        EXPECT_TRUE(click(page.buttonModify));
        page.entryKey.set_text(key + "-new");
        EXPECT_TRUE(click(page.buttonSave));
        waitForKeyring();
        expectStored(position, __LINE__);
        EXPECT_EQ(config.getValue(keyNames[position]), key + "-new");
        EXPECT_EQ(settingsChanged, 2 * position + 2);
    }
    EXPECT_EQ(iniFile().find("sk-test"), std::string::npos) << "keys live in the keyring, not in the settings file";
    EXPECT_EQ(iniFile().find("api_key"), std::string::npos);

    // Reopening shows every key as stored, without its text.
    settings.close();
    open(1);
    for (int position = 0; position < 3; ++position) {
        page.dropdownKeyName.set_selected(position);
        EXPECT_EQ(std::string(page.labelMessage.get_text()),
                  text(1, saved[position]) + "\n" + text(1, "api_key_kept_in_keyring"));
        EXPECT_EQ(std::string(page.entryKey.get_text()), "");
        EXPECT_FALSE(page.entryKey.get_visible());
    }
}

namespace {

// Locks the session keyring's default collection, as a desktop does after a timeout, and unlocks it again with the
// test session's password when it goes out of scope. With refusePrompts the keyring's unlock prompt fails at once
// (nobody shows it), so the Secret Service cannot store a key; without, the desktop's real prompter shows it.
class LockedKeyring {
public:
    explicit LockedKeyring(bool refusePrompts = true) : bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        GVariant* alias = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
                               g_variant_new("(s)", "default"));
        if (alias != nullptr) {
            const gchar* path = nullptr;
            g_variant_get(alias, "(&o)", &path);
            collection = path;
            g_variant_unref(alias);
        }
        // Answer the unlock prompt's call ourselves (with an error), so the store fails at once instead of
        // waiting for a prompt window nobody can see.
        GError* error = nullptr;
        GVariant* owned = !refusePrompts
                              ? nullptr
                              : g_dbus_connection_call_sync(
                                    bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", g_variant_new("(su)", prompterName, 4u /* DO_NOT_QUEUE */),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (owned != nullptr) {
            guint32 result = 0;
            g_variant_get(owned, "(u)", &result);
            ownsPrompter = result == 1;
            g_variant_unref(owned);
        }
        g_clear_error(&error);
        const gchar* const objects[] = {collection.c_str(), nullptr};
        if (GVariant* locked = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
                                    g_variant_new("(^ao)", objects)))
            g_variant_unref(locked);
    }
    ~LockedKeyring() {
        GVariant* opened = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
                                g_variant_new("(sv)", "plain", g_variant_new_string("")));
        if (opened != nullptr) {
            GVariant* output = nullptr;
            const gchar* session = nullptr;
            g_variant_get(opened, "(v&o)", &output, &session);
            const std::string password = "parlavox-test";
            GVariant* secret = g_variant_new(
                "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.data(), password.size(), 1), "text/plain");
            if (GVariant* unlocked =
                    call("/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                         "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", collection.c_str(), secret)))
                g_variant_unref(unlocked);
            if (GVariant* closed = call(session, "org.freedesktop.Secret.Session", "Close", nullptr))
                g_variant_unref(closed);
            g_variant_unref(output);
            g_variant_unref(opened);
        }
        if (ownsPrompter) {
            GVariant* released = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
                g_variant_new("(s)", prompterName), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (released != nullptr)
                g_variant_unref(released);
        }
        g_object_unref(bus);
    }
    LockedKeyring(const LockedKeyring&) = delete;
    LockedKeyring& operator=(const LockedKeyring&) = delete;

    bool answersPrompts() const { return ownsPrompter; }

    bool isLocked() {
        GVariant* reply = call(collection.c_str(), "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"));
        if (reply == nullptr)
            return false;
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        const bool locked = g_variant_get_boolean(value);
        g_variant_unref(value);
        g_variant_unref(reply);
        return locked;
    }

private:
    GVariant* call(const char* path, const char* interface, const char* method, GVariant* parameters) {
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", path, interface, method, parameters, nullptr,
                                        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (error != nullptr) {
            ADD_FAILURE() << method << ": " << error->message;
            g_error_free(error);
        }
        return reply;
    }

    static constexpr const char* prompterName = "org.gnome.keyring.SystemPrompter";
    GDBusConnection* bus;
    bool ownsPrompter = false;
    std::string collection = "/org/freedesktop/secrets/collection/login";
};

} // namespace

TEST_F(SettingsDialogTest, AKeyTheKeyringRefusesDoesNotLookSaved) {
    open();
    auto& page = settings.getApiKeysPage();
    {
        LockedKeyring locked;
        ASSERT_TRUE(locked.isLocked());
        ASSERT_TRUE(locked.answersPrompts());
        page.entryKey.set_text("sk-refused");
        EXPECT_TRUE(click(page.buttonSave));
        waitForKeyring();
        EXPECT_EQ(std::string(page.labelMessage.get_text()),
                  text(0, "api_key_not_stored") + "\n" + text(0, "openai_api_key_is_not_found"));
        EXPECT_TRUE(page.entryKey.get_visible());
        EXPECT_FALSE(page.buttonModify.get_visible());
        EXPECT_FALSE(page.isStored(0));
    }
    EXPECT_EQ(config.getValue("openai_api_key"), "");
    EXPECT_EQ(iniFile().find("sk-refused"), std::string::npos);

    // Once the keyring takes it, the key is saved as usual.
    page.entryKey.set_text("sk-accepted");
    EXPECT_TRUE(click(page.buttonSave));
    waitForKeyring();
    EXPECT_EQ(std::string(page.labelMessage.get_text()),
              text(0, "openai_api_key_is_saved") + "\n" + text(0, "api_key_kept_in_keyring"));
}

// A save still on its way when the dialog is opened again, or shown again while open (Ctrl+,), keeps its answer:
// the note of a refused save, where the key is, and the settings-changed notice all still come.
TEST_F(SettingsDialogTest, ASaveOnItsWayIsAnsweredWhenTheDialogOpensAgain) {
    struct Case {
        const char* name;
        bool refused;
        bool closedFirst;
    };
    const Case cases[] = {
        {"refused, reopened", true, true},
        {"refused, shown again while open", true, false},
        {"kept, shown again while open", false, false},
    };
    auto& page = settings.getApiKeysPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearApiKeys();
        open();
        std::optional<LockedKeyring> locked;
        if (c.refused) {
            locked.emplace();
            ASSERT_TRUE(locked->isLocked());
            ASSERT_TRUE(locked->answersPrompts());
        }
        const int changesBefore = settingsChanged;
        page.entryKey.set_text("sk-saved-across-opening");
        EXPECT_TRUE(click(page.buttonSave));
        // Opened again before the main loop could take the save's answer; the main window hands over what it knew.
        if (c.closedFirst)
            settings.close();
        settings.prepareToShow(0, 0, "", ApiKeyPresence{});
        settings.set_visible(true);
        EXPECT_TRUE(page.isWaiting());
        EXPECT_EQ(std::string(page.labelMessage.get_text()), text(0, "api_key_checking"));
        waitForKeyring();
        EXPECT_EQ(settingsChanged, changesBefore + 1);
        if (c.refused) {
            EXPECT_EQ(std::string(page.labelMessage.get_text()),
                      text(0, "api_key_not_stored") + "\n" + text(0, "openai_api_key_is_not_found"));
            EXPECT_FALSE(page.isStored(0));
        } else {
            EXPECT_EQ(std::string(page.labelMessage.get_text()),
                      text(0, "openai_api_key_is_saved") + "\n" + text(0, "api_key_kept_in_keyring"));
            EXPECT_TRUE(page.isStored(0));
        }
        locked.reset();
        EXPECT_EQ(config.getValue("openai_api_key"), c.refused ? "" : "sk-saved-across-opening");
        settings.close();
    }
}

// Each place a key can come from has its own state and message, in every language: only a key in the keyring or the
// settings file is stored (and can be replaced or removed); one from the environment is used but not saved.
TEST_F(SettingsDialogTest, EachKeyTellsWhereItIsKept) {
    enum class Place { None, Keyring, SettingsFile, Environment };
    struct Case {
        int position;
        Place place;
    };
    const Case cases[] = {
        {0, Place::None},    {0, Place::Keyring},     {0, Place::SettingsFile}, {0, Place::Environment},
        {1, Place::Keyring}, {1, Place::Environment}, {2, Place::SettingsFile}, {2, Place::Environment},
    };
    const char* const environmentNames[] = {"OPENAI_API_KEY", "ANTHROPIC_API_KEY", "GEMINI_API_KEY"};
    const std::string iniPath = parlavox_test::configFolder() + "/Parlavox.ini";
    auto& page = settings.getApiKeysPage();
    for (const auto& c : cases) {
        for (int language = 0; language < 3; ++language) {
            SCOPED_TRACE(std::string(keyNames[c.position]) + " in place " + std::to_string(int(c.place)) +
                         ", language " + std::to_string(language));
            clearApiKeys();
            g_unsetenv(environmentNames[c.position]);
            parlavox_test::writeFile(iniPath, "");
            if (c.place == Place::Keyring)
                config.setValue(keyNames[c.position], "sk-in-keyring");
            if (c.place == Place::SettingsFile)
                parlavox_test::writeFile(iniPath, std::string(keyNames[c.position]) + " = sk-in-file");
            if (c.place == Place::Environment)
                g_setenv(environmentNames[c.position], "sk-from-environment", TRUE);
            open(language);
            page.dropdownKeyName.set_selected(c.position);

            std::string expected;
            switch (c.place) {
            case Place::None:
                expected = text(language, notFound[c.position]);
                break;
            case Place::Keyring:
                expected = text(language, saved[c.position]) + "\n" + text(language, "api_key_kept_in_keyring");
                break;
            case Place::SettingsFile:
                expected = text(language, "api_key_in_settings_file_keyring_running");
                break;
            case Place::Environment:
                expected = text(language, "api_key_from_environment");
                expected.replace(expected.find("{0}"), 3, environmentNames[c.position]);
                break;
            }
            EXPECT_EQ(std::string(page.labelMessage.get_text()), expected);
            const bool stored = c.place == Place::Keyring || c.place == Place::SettingsFile;
            EXPECT_EQ(page.buttonModify.get_visible(), stored);
            EXPECT_EQ(page.buttonRemove.get_visible(), stored);
            EXPECT_EQ(page.entryKey.get_visible(), !stored) << "a key from the environment can be saved over";
            EXPECT_EQ(std::string(page.labelMessage.get_text()).find("sk-"), std::string::npos);
            settings.close();
        }
        g_unsetenv(environmentNames[c.position]);
    }
}

// A key typed and not saved never ends up saved under another key name or after the dialog is reopened.
TEST_F(SettingsDialogTest, AnUnsavedKeyIsDroppedWhenTheKeyNameChangesOrTheDialogReopens) {
    open();
    auto& page = settings.getApiKeysPage();
    EXPECT_FALSE(page.buttonSave.get_sensitive()) << "Save starts insensitive";
    page.entryKey.set_text("sk-ant-typed-for-anthropic");
    EXPECT_TRUE(page.buttonSave.get_sensitive());
    page.dropdownKeyName.set_selected(1);
    EXPECT_EQ(std::string(page.entryKey.get_text()), "");
    EXPECT_FALSE(page.buttonSave.get_sensitive());
    EXPECT_FALSE(click(page.buttonSave));

    page.entryKey.set_text("sk-typed-then-closed");
    settings.close();
    open();
    EXPECT_EQ(std::string(page.entryKey.get_text()), "");
    EXPECT_FALSE(page.buttonSave.get_sensitive());
    page.dropdownKeyName.set_selected(0);
    EXPECT_FALSE(click(page.buttonSave));
    EXPECT_EQ(config.getValue("openai_api_key"), "");
    EXPECT_EQ(config.getValue("claude_ai_api_key"), "");
}

// A saved key can be removed again; one from the environment then shows through, and nothing is stored.
TEST_F(SettingsDialogTest, RemoveDeletesAStoredKey) {
    const std::string iniPath = parlavox_test::configFolder() + "/Parlavox.ini";
    config.setValue("openai_api_key", "sk-in-keyring");
    parlavox_test::writeFile(iniPath, "ai_role_index = 1\nclaude_ai_api_key = sk-in-file");
    g_setenv("ANTHROPIC_API_KEY", "sk-from-environment", TRUE);
    open();
    auto& page = settings.getApiKeysPage();
    EXPECT_TRUE(click(page.buttonRemove));
    waitForKeyring();
    EXPECT_EQ(config.getValue("openai_api_key"), "");
    EXPECT_EQ(std::string(page.labelMessage.get_text()), text(0, "openai_api_key_is_not_found"));
    EXPECT_TRUE(page.entryKey.get_visible());
    EXPECT_FALSE(page.buttonRemove.get_visible());

    page.dropdownKeyName.set_selected(1);
    EXPECT_TRUE(click(page.buttonRemove));
    waitForKeyring();
    EXPECT_EQ(parlavox_test::readFile(iniPath), "ai_role_index = 1");
    EXPECT_EQ(page.getSource(1), ApiKeySource::Environment);
    EXPECT_FALSE(page.buttonRemove.get_visible()) << "the environment cannot be changed from here";
    EXPECT_EQ(settingsChanged, 2);
    g_unsetenv("ANTHROPIC_API_KEY");
}

// Without any Secret Service the key goes to the settings file, and the page says so. Run alone, on a bus where
// nothing answers (tests/CMakeLists.txt).
TEST(SettingsWithoutKeyring, DISABLED_KeysAreKeptInTheSettingsFile) {
    for (const char* variable : {"OPENAI_API_KEY", "ANTHROPIC_API_KEY", "GEMINI_API_KEY"})
        g_unsetenv(variable);
    AppSettings settings;
    auto& page = settings.getApiKeysPage();
    for (int language = 0; language < 3; ++language) {
        SCOPED_TRACE(language);
        parlavox_test::writeFile(parlavox_test::configFolder() + "/Parlavox.ini", "");
        settings.prepareToShow(language, 0, "", {});
        ASSERT_TRUE(parlavox_test::iterateUntil([&] { return !page.isWaiting(); }));
        page.entryKey.set_text("sk-kept-in-file");
        g_signal_emit_by_name(page.buttonSave.gobj(), "clicked");
        ASSERT_TRUE(parlavox_test::iterateUntil([&] { return !page.isWaiting(); }));
        EXPECT_EQ(page.getSource(0), ApiKeySource::SettingsFile);
        EXPECT_EQ(std::string(page.labelMessage.get_text()), AppTexts().getText(language, "api_key_in_settings_file"));
        EXPECT_EQ(parlavox_test::readFile(parlavox_test::configFolder() + "/Parlavox.ini"),
                  "openai_api_key = sk-kept-in-file");
    }
}

namespace {

// Whether the desktop's keyring prompter shows a window on the test display.
bool prompterWindowShown() {
    const gchar* argv[] = {"xwininfo", "-root", "-tree", nullptr};
    gchar* out = nullptr;
    const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                                  nullptr, &out, nullptr, nullptr, nullptr);
    const bool shown = ran && out != nullptr && std::string(out).find("\"gcr-prompter\"") != std::string::npos &&
                       std::string(out).find("Keyring") != std::string::npos;
    g_free(out);
    return shown;
}

void typeText(XTestInput& input, const std::string& text) {
    for (const char c : text)
        input.pressKeys({static_cast<unsigned long>(static_cast<unsigned char>(c))});
}

} // namespace

// A locked keyring shows its unlock prompt and waits for the user, as long as the user takes; meanwhile the window
// keeps answering. The prompt is the desktop's real one (gcr-prompter), answered here by typing the password.
TEST_F(SettingsDialogTest, ALockedKeyringAsksForItsPasswordWithoutFreezingTheWindow) {
    XTestInput input;
    if (!input.available())
        GTEST_SKIP() << "no XTEST on this display";
    config.setValue("openai_api_key", "sk-behind-the-lock");
    auto& page = settings.getApiKeysPage();
    for (const bool saving : {false, true}) {
        SCOPED_TRACE(saving ? "saving a key" : "opening the dialog");
        LockedKeyring locked(false);
        ASSERT_TRUE(locked.isLocked());
        using Clock = std::chrono::steady_clock;
        // What the main window does on the main loop when it opens the dialog.
        auto start = Clock::now();
        settings.prepareToShow(0, 0, "", config.getApiKeyPresence());
        settings.set_visible(true);
        settings.getStack().set_visible_child("api_keys_page");
        auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (saving) {
            // Opening asked already: cancel that prompt, then save over the locked keyring.
            if (!parlavox_test::iterateUntil(prompterWindowShown, std::chrono::seconds(10)))
                GTEST_SKIP() << "the keyring's prompter did not show a window";
            input.pressKeys({GDK_KEY_Escape});
            ASSERT_TRUE(parlavox_test::iterateUntil([&] { return !page.isWaiting(); }, std::chrono::seconds(10)));
            EXPECT_EQ(std::string(page.labelMessage.get_text()), text(0, "api_key_keyring_locked"));
            EXPECT_TRUE(page.entryKey.get_visible());
            page.entryKey.set_text("sk-saved-after-unlock");
            start = Clock::now();
            EXPECT_TRUE(click(page.buttonSave));
            longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
        }
        EXPECT_TRUE(page.isWaiting());
        EXPECT_EQ(std::string(page.labelMessage.get_text()), text(0, "api_key_checking"));
        // Longer than the old five-second limit: the call must still be waiting for the user afterwards.
        longest = std::max(longest, longestTurnUntil(prompterWindowShown, std::chrono::seconds(10)));
        if (!prompterWindowShown())
            GTEST_SKIP() << "the keyring's prompter did not show a window";
        if (!saving) {
            longest = std::max(longest, longestTurnUntil([] { return false; }, std::chrono::seconds(6)));
            EXPECT_TRUE(page.isWaiting()) << "a call showing the unlock prompt waits for the user";
        }
        typeText(input, "parlavox-test");
        input.pressKeys({GDK_KEY_Return});
        longest = std::max(longest, longestTurnUntil([&] { return !page.isWaiting(); }, std::chrono::seconds(20)));
        std::printf("[ measured ] longest main-loop turn while the keyring waited (%s): %lld ms\n",
                    saving ? "saving" : "opening", static_cast<long long>(longest.count()));
        EXPECT_FALSE(page.isWaiting());
        EXPECT_FALSE(locked.isLocked());
        EXPECT_EQ(std::string(page.labelMessage.get_text()),
                  text(0, "openai_api_key_is_saved") + "\n" + text(0, "api_key_kept_in_keyring"));
        EXPECT_EQ(config.getValue("openai_api_key"), saving ? "sk-saved-after-unlock" : "sk-behind-the-lock");
        // Generous: a frozen window stalls for seconds.
        EXPECT_LT(longest, std::chrono::milliseconds(2500));
        settings.close();
    }
}
