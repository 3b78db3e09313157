// API keys against the real gnome-keyring of the test session (scripts/test-session.sh).
#include <gtest/gtest.h>

#include "config/AppConfig.h"
#include "support/ChildTests.h"
#include "support/TestEnvironment.h"

#include <gio/gio.h>
#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <array>
#include <string>
#include <vector>

using parlavox_test::configFolder;
using parlavox_test::deadBusAddress;
using parlavox_test::expectChildTestsPass;
using parlavox_test::readFile;
using parlavox_test::writeFile;

namespace {

const std::array<const char*, 3> keyNames = {"openai_api_key", "claude_ai_api_key", "gemini_api_key"};
const std::array<const char*, 3> environmentNames = {"OPENAI_API_KEY", "ANTHROPIC_API_KEY", "GEMINI_API_KEY"};

std::string iniPath() {
    return configFolder() + "/Parlavox.ini";
}

// What another program sees in the Secret Service for the key name ("" when nothing is stored).
std::string secretToolLookup(const std::string& keyName) {
    const gchar* argv[] = {"secret-tool", "lookup", "key", keyName.c_str(), nullptr};
    gchar* out = nullptr;
    gint status = 0;
    g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                 static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr, &out,
                 nullptr, &status, nullptr);
    std::string result = out ? out : "";
    g_free(out);
    return result;
}

class ApiKeys : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : environmentNames) {
            g_unsetenv(name);
        }
        for (const char* key : keyNames) {
            config.setValue(key, "");
        }
    }
    void TearDown() override { SetUp(); }

    AppConfig config;
};

TEST_F(ApiKeys, SavedKeyGoesToTheSecretServiceAndLeavesTheSettingsFile) {
    writeFile(iniPath(), "openai_api_key = old-file-key\nai_role_index = 2\nopenai_api_key=older");
    config.setValue("openai_api_key", "  sk-test-openai  ");

    EXPECT_EQ(config.getValue("openai_api_key"), "sk-test-openai");
    EXPECT_EQ(trimText(secretToolLookup("openai_api_key")), "sk-test-openai");
    EXPECT_EQ(readFile(iniPath()), "ai_role_index = 2");
    EXPECT_EQ(AppConfig().getValue("openai_api_key"), "sk-test-openai");

    config.setValue("openai_api_key", "sk-test-replaced");
    EXPECT_EQ(config.getValue("openai_api_key"), "sk-test-replaced");

    config.setValue("openai_api_key", "");
    EXPECT_EQ(secretToolLookup("openai_api_key"), "");
    EXPECT_EQ(config.getValue("openai_api_key"), "");
}

TEST_F(ApiKeys, ReadingFallsBackFromSecretServiceToSettingsFileToEnvironment) {
    EXPECT_EQ(config.getValue("claude_ai_api_key"), "");

    g_setenv("ANTHROPIC_API_KEY", " from-environment ", TRUE);
    EXPECT_EQ(config.getValue("claude_ai_api_key"), "from-environment");

    writeFile(iniPath(), "claude_ai_api_key = from-file");
    EXPECT_EQ(config.getValue("claude_ai_api_key"), "from-file");

    config.setValue("claude_ai_api_key", "from-secret-service");
    writeFile(iniPath(), "claude_ai_api_key = from-file");
    EXPECT_EQ(config.getValue("claude_ai_api_key"), "from-secret-service");

    // The environment is only read: nothing of it was written anywhere.
    config.setValue("claude_ai_api_key", "");
    EXPECT_EQ(secretToolLookup("claude_ai_api_key"), "");
    EXPECT_EQ(readFile(iniPath()), "");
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

TEST(ApiKeysWithoutSecretService, KeysFallBackToTheSettingsFile) {
    expectChildTestsPass("ApiKeysWithoutSecretService", deadBusAddress);
}

TEST(ApiKeysWithoutSecretService, DISABLED_KeysFallBackToTheSettingsFileInChild) {
    for (const char* name : environmentNames) {
        g_unsetenv(name);
    }
    AppConfig config;
    EXPECT_EQ(config.getValue("openai_api_key"), "");
    EXPECT_FALSE(config.getApiKeyPresence().openAI);

    writeFile(iniPath(), "ai_role_index = 1");
    config.setValue("openai_api_key", "sk-kept-in-file");
    EXPECT_EQ(readFile(iniPath()), "ai_role_index = 1\nopenai_api_key = sk-kept-in-file");
    EXPECT_EQ(config.getValue("openai_api_key"), "sk-kept-in-file");
    EXPECT_TRUE(config.getApiKeyPresence().openAI);

    config.setValue("openai_api_key", "");
    EXPECT_EQ(readFile(iniPath()), "ai_role_index = 1");
}

// A bus where the Secret Service name is held by a process that answers every call with an error.
TEST(ApiKeysWithFailingSecretService, PreviousKeyStaysWhenStoringFails) {
    const gchar* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
    GPid daemon = 0;
    gint addressPipe = -1;
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                         static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                         nullptr, nullptr, &daemon, nullptr, &addressPipe, nullptr, &error))
        << (error ? error->message : "");
    std::string address;
    char c = 0;
    while (read(addressPipe, &c, 1) == 1 && c != '\n') {
        address += c;
    }
    close(addressPipe);
    expectChildTestsPass("ApiKeysWithFailingSecretService", address);
    kill(daemon, SIGTERM);
    waitpid(daemon, nullptr, 0);
    g_spawn_close_pid(daemon);
}

TEST(ApiKeysWithFailingSecretService, DISABLED_PreviousKeyStaysWhenStoringFailsInChild) {
    for (const char* name : environmentNames) {
        g_unsetenv(name);
    }
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);

    writeFile(iniPath(), "openai_api_key = previous-key");
    AppConfig config;
    EXPECT_EQ(config.getValue("openai_api_key"), "previous-key");
    EXPECT_EQ(config.getValue("gemini_api_key"), "");
    config.setValue("openai_api_key", "new-key");
    config.setValue("openai_api_key", "");
    EXPECT_EQ(readFile(iniPath()), "openai_api_key = previous-key");
    EXPECT_TRUE(config.getApiKeyPresence().openAI);
    g_object_unref(bus);
}

} // namespace
