// The desktop entry, AppStream metadata and icons as a desktop or a software centre sees them: checked by the
// freedesktop validators and installed with `cmake --install` into a throw-away prefix.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "ParlavoxVersion.h"
#include "support/TestEnvironment.h"

namespace {

const std::string sourceDir = PARLAVOX_SOURCE_DIR;
const std::string buildDir = PARLAVOX_BUILD_DIR;
const std::string desktopEntry = sourceDir + "/data/com.parlavox.app.desktop";
const std::string metainfo = buildDir + "/data/com.parlavox.app.metainfo.xml";

struct ToolRun {
    bool started = false;
    int exitCode = -1;
    std::string output; // standard output and standard error, in that order
};

ToolRun runTool(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    ToolRun run;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status,
                      &error)) {
        run.output = error->message;
        g_error_free(error);
        return run;
    }
    run.started = true;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = std::string(out ? out : "") + (err ? err : "");
    g_free(out);
    g_free(err);
    return run;
}

std::string desktopEntryKey(const std::string& path, const char* key) {
    GKeyFile* file = g_key_file_new();
    std::string value;
    if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        gchar* text = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr);
        value = text ? text : "";
        g_free(text);
    }
    g_key_file_free(file);
    return value;
}

class InstalledTree : public testing::Test {
protected:
    std::string prefix = parlavox_test::makeTempFolder("parlavox-prefix-");
    void TearDown() override { parlavox_test::removeTree(prefix); }
};

} // namespace

// Validators print hints and warnings with exit code 0 too; the files are kept free of all of them.
TEST(DesktopFiles, DesktopEntryValidatesWithoutRemarks) {
    const ToolRun run = runTool({"desktop-file-validate", desktopEntry});
    ASSERT_TRUE(run.started) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");
}

TEST(DesktopFiles, ConfiguredMetainfoValidatesPedantically) {
    const std::string content = parlavox_test::readFile(metainfo);
    ASSERT_FALSE(content.empty()) << metainfo;
    EXPECT_EQ(content.find('@'), std::string::npos) << "a placeholder was left unconfigured";
    EXPECT_NE(content.find("<image type=\"source\">https://"), std::string::npos);
    EXPECT_NE(content.find("<release version=\"" PARLAVOX_VERSION "\""), std::string::npos)
        << "the metadata carries the version the program shows";

    // --no-net: the homepage and screenshot addresses are checked by the people who publish them.
    const ToolRun run = runTool({"appstreamcli", "validate", "--no-net", "--pedantic", "--explain", metainfo});
    ASSERT_TRUE(run.started) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(InstalledTree, CmakeInstallPutsProgramEntryMetadataAndIconsWhereDesktopsLook) {
    const ToolRun install = runTool({PARLAVOX_CMAKE_COMMAND, "--install", buildDir, "--prefix", prefix});
    ASSERT_TRUE(install.started) << install.output;
    ASSERT_EQ(install.exitCode, 0) << install.output;

    const std::string program = prefix + "/bin/parlavox";
    const std::string entry = prefix + "/share/applications/com.parlavox.app.desktop";
    EXPECT_TRUE(g_file_test(program.c_str(), G_FILE_TEST_IS_EXECUTABLE)) << program;
    EXPECT_FALSE(g_file_test(program.c_str(), G_FILE_TEST_IS_DIR)) << program;
    ASSERT_TRUE(g_file_test(entry.c_str(), G_FILE_TEST_IS_REGULAR)) << entry;
    EXPECT_TRUE(
        g_file_test((prefix + "/share/metainfo/com.parlavox.app.metainfo.xml").c_str(), G_FILE_TEST_IS_REGULAR));

    const ToolRun entryCheck = runTool({"desktop-file-validate", entry});
    EXPECT_EQ(entryCheck.exitCode, 0) << entryCheck.output;
    EXPECT_EQ(entryCheck.output, "");

    // The launcher finds the program by name on PATH and its icon by the name the entry gives, full size and as
    // the symbolic variant.
    EXPECT_EQ(desktopEntryKey(entry, "Exec"), "parlavox");
    const std::string icon = desktopEntryKey(entry, "Icon");
    ASSERT_EQ(icon, "com.parlavox.app");
    const struct {
        std::string path;
        int size;
    } icons[] = {
        {prefix + "/share/icons/hicolor/scalable/apps/" + icon + ".svg", 128},
        {prefix + "/share/icons/hicolor/symbolic/apps/" + icon + "-symbolic.svg", 16},
    };
    for (const auto& expected : icons) {
        GError* error = nullptr;
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(expected.path.c_str(), expected.size, -1, &error);
        if (pixbuf == nullptr) {
            ADD_FAILURE() << expected.path << ": " << (error ? error->message : "no image");
            g_clear_error(&error);
            continue;
        }
        EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), expected.size) << expected.path;
        EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), expected.size) << expected.path;
        EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf)) << expected.path;
        g_object_unref(pixbuf);
    }

    // What a software centre reads: the metadata together with the desktop entry it launches.
    const ToolRun tree = runTool({"appstreamcli", "validate-tree", "--no-net", "--pedantic", "--explain", prefix});
    ASSERT_TRUE(tree.started) << tree.output;
    EXPECT_EQ(tree.exitCode, 0) << tree.output;
}
