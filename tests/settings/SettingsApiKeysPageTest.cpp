#include "SettingsDialogFixture.h"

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
// test session's password when it goes out of scope. While it is locked the Secret Service cannot store a key
// (its unlock prompt is never answered here).
class LockedKeyring {
public:
    LockedKeyring() : bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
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
        GVariant* owned =
            g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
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
