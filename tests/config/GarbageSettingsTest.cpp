// Settings files damaged by hand or by other programs, and a configuration folder that cannot exist: reads stay
// sane, writes touch only their own line or nothing at all, and nothing fails loudly.
#include <gtest/gtest.h>

#include "config/AppConfig.h"
#include "support/TestEnvironment.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <functional>
#include <string>
#include <vector>

using parlavox_test::configFolder;
using parlavox_test::readFile;
using parlavox_test::writeFile;

namespace {

const std::string longValue(1u << 20, 'v');

// Every kind of line a reader must live with, one of them the entry that is later rewritten.
std::string garbage(const std::string& entry) {
    return std::string("\xff\xfe\x00\x01 binary \x7f\x80\n", 15) +            // binary with a NUL
           "no equals sign at all\n" +                                        //
           entry + "\n" +                                                     //
           std::string(300000, 'k') + "=" + std::string(300000, 'w') + "\n" + // very long line
           "long_value = " + longValue + "\n" +                               //
           "\x80\x81 = \xc3\x28\n" +                                          // neither key nor value UTF-8
           std::string("nul\0key = 5\n", 12) +                                // a NUL inside the key
           "interface_language_index = \xff"
           "2\n" +                                  //
           "translation_language_index\t=\t4\r\n" + //
           "= orphan\n" +                           //
           "===\n" +                                //
           "\r\n" +                                 //
           "a = b = c";                             // no final line feed
}

TEST(GarbageSettings, LinesAroundAnEntryNeitherHideItNorSurviveAsEntries) {
    AppConfig config;
    struct Store {
        const char* name;
        std::string path;
        std::function<std::string(const std::string&)> get;
        std::function<void(const std::string&, const std::string&)> set;
    };
    const Store stores[] = {
        {"main file", configFolder() + "/Parlavox.ini", [&](const std::string& key) { return config.getValue(key); },
         [&](const std::string& key, const std::string& value) { config.setValue(key, value); }},
        {"role file", configFolder() + "/writer_config.ini",
         [&](const std::string& key) { return config.getRoleValue("writer", key); },
         [&](const std::string& key, const std::string& value) { config.setRoleValue("writer", key, value); }},
    };
    for (const Store& store : stores) {
        SCOPED_TRACE(store.name);
        const std::string before = garbage("ai_role_index = 3");
        writeFile(store.path, before);
        EXPECT_EQ(store.get("ai_role_index"), "3");
        EXPECT_EQ(store.get("long_value"), longValue);
        EXPECT_EQ(store.get(std::string(300000, 'k')), std::string(300000, 'w'));
        EXPECT_EQ(store.get("\x80\x81"), "\xc3\x28");
        EXPECT_EQ(store.get(std::string("nul\0key", 7)), "5");
        EXPECT_EQ(store.get("interface_language_index"), "\xff"
                                                         "2");
        EXPECT_EQ(parsePosition(store.get("interface_language_index"), 3), 0);
        EXPECT_EQ(store.get("translation_language_index"), "4");
        EXPECT_EQ(store.get("a"), "b = c") << "everything after the first \"=\" is the value";
        for (const char* notAnEntry : {"no equals sign at all", "=", "missing"}) {
            EXPECT_EQ(store.get(notAnEntry), "") << notAnEntry;
        }

        // Rewriting one key changes its line alone; every other byte stays.
        store.set("ai_role_index", "5");
        EXPECT_TRUE(readFile(store.path) == garbage("ai_role_index = 5"));
        store.set("added", "\xe6\xb1\x89");
        EXPECT_TRUE(readFile(store.path) == garbage("ai_role_index = 5") + "\nadded = \xe6\xb1\x89");
        EXPECT_EQ(store.get("added"), "\xe6\xb1\x89");
    }
}

TEST(GarbageSettings, RoleTextsKeepTheirBytes) {
    AppConfig config;
    const std::string text = garbage("key = value");
    config.saveRoleText("teacher", "requirements", text);
    EXPECT_TRUE(config.loadRoleTexts("teacher").requirements == text);
    writeFile(configFolder() + "/teacher_role_description.ini", std::string("\0\0\xff", 3));
    EXPECT_EQ(config.loadRoleTexts("teacher").roleDescription, std::string("\0\0\xff", 3));
}

// A configuration folder that cannot be made: the base lies under a regular file, or the program's own folder
// name is taken by one.
TEST(GarbageSettings, ConfigurationFolderThatCannotExistReadsEmptyAndIgnoresWrites) {
    const std::string base = g_getenv("XDG_CONFIG_HOME");
    struct Case {
        const char* name;
        std::string blocker; // the regular file in the way
        std::string configHome;
    };
    const Case cases[] = {
        {"base under a file", base + "/file", base + "/file/config"},
        {"Parlavox is a file", base + "/Parlavox", base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.blocker, "in the way");
        g_setenv("XDG_CONFIG_HOME", c.configHome.c_str(), TRUE);
        AppConfig config;
        config.setValue("ai_role_index", "2");
        config.setRoleValue("translator", "ai_model_temperature", "0.5");
        config.saveRoleText("translator", "requirements", "Be brief.");
        config.addModel("GPT", "gpt-4.1", "openai", "text");
        EXPECT_EQ(config.getValue("ai_role_index"), "");
        EXPECT_EQ(config.getRoleValue("translator", "ai_model_temperature"), "");
        EXPECT_EQ(config.loadRoleTexts("translator").requirements, "");
        EXPECT_EQ(config.getProviderOfModel("gpt-4.1"), std::nullopt);
        EXPECT_EQ(config.getTempFolder(), c.configHome + "/Parlavox/temp");
        config.clearTempFolder();
        EXPECT_EQ(readFile(c.blocker), "in the way");
        EXPECT_EQ(parlavox_test::folderEntries(base).size(), 1u) << "something was created";
        g_unlink(c.blocker.c_str());
        g_setenv("XDG_CONFIG_HOME", base.c_str(), TRUE);
    }
}

} // namespace
