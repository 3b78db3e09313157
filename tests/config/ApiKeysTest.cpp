// API keys against the real gnome-keyring of the test session (scripts/test-session.sh).
#include <gtest/gtest.h>

#include "config/AppConfig.h"
#include "support/TestEnvironment.h"

#include <gio/gio.h>
#include <glib.h>

#include <array>
#include <string>
#include <vector>

using parlavox_test::configFolder;
using parlavox_test::readFile;
using parlavox_test::writeFile;

namespace {

// The two lists are only walked to clear things and are never paired by index. Note that
// claude_ai_api_key goes with ANTHROPIC_API_KEY.
const std::array<const char*, 3> keyNames = {"openai_api_key", "claude_ai_api_key", "gemini_api_key"};
const std::array<const char*, 3> environmentNames = {"OPENAI_API_KEY", "ANTHROPIC_API_KEY", "GEMINI_API_KEY"};

std::string iniPath() {
    return configFolder() + "/Parlavox.ini";
}

// What another program sees in the Secret Service for the key name ("" when nothing is stored).
std::string secretToolLookup(const std::string& keyName) {
    // The lookup runs in a separate process, so what it returns cannot come from anything
    // AppConfig holds in memory. The list must end in nullptr.
    const gchar* argv[] = {"secret-tool", "lookup", "key", keyName.c_str(), nullptr};
    g_autofree gchar* out = nullptr;
    gint status = 0;
    // If the tool cannot be started, out stays null and the result is "", the same as for a key
    // that is not stored.
    g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                 static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr, &out,
                 nullptr, &status, nullptr);
    return out ? out : "";
}

class ApiKeys : public testing::Test {
protected:
    // Setting a key to "" removes it from both the keyring and the settings file. Together with
    // the unset variables this leaves none of the three sources with a key.
    void SetUp() override {
        for (const char* name : environmentNames) {
            g_unsetenv(name);
        }
        for (const char* key : keyNames) {
            config.setValue(key, "");
        }
    }
    // The keyring and the environment outlive the test, so the same clearing runs again
    // afterwards.
    void TearDown() override { SetUp(); }

    AppConfig config;
};

TEST_F(ApiKeys, SavedKeyGoesToTheSecretServiceAndLeavesTheSettingsFile) {
    // The key stands here twice, with and without spaces around the equals sign. Storing it must
    // drop both lines and keep the unrelated one between them.
    writeFile(iniPath(), "openai_api_key = old-file-key\nai_role_index = 2\nopenai_api_key=older");
    config.setValue("openai_api_key", "  sk-test-openai  ");

    EXPECT_EQ(config.getValue("openai_api_key"), "sk-test-openai");
    EXPECT_EQ(trimText(secretToolLookup("openai_api_key")), "sk-test-openai");
    EXPECT_EQ(readFile(iniPath()), "ai_role_index = 2");
    // A new object has to find the key in the stored settings, not in the memory of the one that
    // saved it.
    EXPECT_EQ(AppConfig().getValue("openai_api_key"), "sk-test-openai");

    config.setValue("openai_api_key", "sk-test-replaced");
    EXPECT_EQ(config.getValue("openai_api_key"), "sk-test-replaced");

    // Saving "" deletes the entry. The file has already lost its lines and the variable is unset,
    // so no older key comes back.
    config.setValue("openai_api_key", "");
    EXPECT_EQ(secretToolLookup("openai_api_key"), "");
    EXPECT_EQ(config.getValue("openai_api_key"), "");
}

// Sources are added from weakest to strongest while the weaker ones stay in place, so each
// expectation proves that the newest one wins.
TEST_F(ApiKeys, ReadingFallsBackFromSecretServiceToSettingsFileToEnvironment) {
    EXPECT_EQ(config.getValue("claude_ai_api_key"), "");

    g_setenv("ANTHROPIC_API_KEY", " from-environment ", TRUE);
    EXPECT_EQ(config.getValue("claude_ai_api_key"), "from-environment");

    writeFile(iniPath(), "claude_ai_api_key = from-file");
    EXPECT_EQ(config.getValue("claude_ai_api_key"), "from-file");

    config.setValue("claude_ai_api_key", "from-secret-service");
    // Saving to the keyring removed the line from the file, so it is written again to have both
    // sources hold a key at once.
    writeFile(iniPath(), "claude_ai_api_key = from-file");
    EXPECT_EQ(config.getValue("claude_ai_api_key"), "from-secret-service");

    // The environment is only read: nothing of it was written anywhere.
    config.setValue("claude_ai_api_key", "");
    EXPECT_EQ(secretToolLookup("claude_ai_api_key"), "");
    EXPECT_EQ(readFile(iniPath()), "");
    // Clearing a key does not hide the environment: the variable set above is still there and is
    // read again.
    EXPECT_EQ(config.getValue("claude_ai_api_key"), "from-environment");
}

TEST_F(ApiKeys, PresenceReportsEachProviderOnItsOwn) {
    ApiKeyPresence none = config.getApiKeyPresence();
    EXPECT_FALSE(none.openAI || none.anthropic || none.gemini);

    config.setValue("gemini_api_key", "gm-test");
    ApiKeyPresence gemini = config.getApiKeyPresence();
    EXPECT_FALSE(gemini.openAI);
    EXPECT_FALSE(gemini.anthropic);
    EXPECT_TRUE(gemini.gemini);

    // Each provider now has its key in a different place: Gemini in the keyring, Anthropic in the
    // file, OpenAI in the environment. Presence has to look in all three.
    writeFile(iniPath(), "claude_ai_api_key = from-file");
    g_setenv("OPENAI_API_KEY", "from-environment", TRUE);
    ApiKeyPresence all = config.getApiKeyPresence();
    EXPECT_TRUE(all.openAI && all.anthropic && all.gemini);
}

TEST_F(ApiKeys, OtherSettingsNeverReachTheSecretService) {
    config.setValue("gemini_tts_voice", "Kore");
    EXPECT_EQ(readFile(iniPath()), "gemini_tts_voice = Kore");
    EXPECT_EQ(secretToolLookup("gemini_tts_voice"), "");
}

// Run alone, on a bus where nothing answers (tests/CMakeLists.txt), so that libsecret here never meets the test
// keyring.
TEST(ApiKeysWithoutSecretService, DISABLED_KeysFallBackToTheSettingsFile) {
    // The DISABLED_ prefix keeps GoogleTest from running this unless asked to. There is no fixture
    // here, so the variables are cleared by hand.
    for (const char* name : environmentNames) {
        g_unsetenv(name);
    }
    AppConfig config;
    EXPECT_EQ(config.getValue("openai_api_key"), "");
    EXPECT_FALSE(config.getApiKeyPresence().openAI);

    // A setting already in the file shows that the key is added after it and later removed without
    // touching it.
    writeFile(iniPath(), "ai_role_index = 1");
    config.setValue("openai_api_key", "sk-kept-in-file");
    EXPECT_EQ(readFile(iniPath()), "ai_role_index = 1\nopenai_api_key = sk-kept-in-file");
    EXPECT_EQ(config.getValue("openai_api_key"), "sk-kept-in-file");
    EXPECT_TRUE(config.getApiKeyPresence().openAI);

    config.setValue("openai_api_key", "");
    EXPECT_EQ(readFile(iniPath()), "ai_role_index = 1");
}

// Run alone, on a bus of its own (tests/CMakeLists.txt): this process takes the Secret Service's name there and
// answers every call to it with an error.
TEST(ApiKeysWithFailingSecretService, DISABLED_PreviousKeyStaysWhenStoringFails) {
    for (const char* name : environmentNames) {
        g_unsetenv(name);
    }
    // Held until the test ends, because the bus gives the name up once its owner's connection
    // closes.
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    // Only the name is taken and no object is exported, so GDBus itself replies to calls with an
    // error and no main loop has to run.
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_NE(reply, nullptr);

    writeFile(iniPath(), "openai_api_key = previous-key");
    AppConfig config;
    EXPECT_EQ(config.getValue("openai_api_key"), "previous-key");
    EXPECT_EQ(config.getValue("gemini_api_key"), "");
    // Neither the new key nor the clearing may reach the file. A service that answers with an
    // error is treated differently from one that is absent, where the file takes the key.
    config.setValue("openai_api_key", "new-key");
    config.setValue("openai_api_key", "");
    EXPECT_EQ(readFile(iniPath()), "openai_api_key = previous-key");
    EXPECT_TRUE(config.getApiKeyPresence().openAI);
}

} // namespace
