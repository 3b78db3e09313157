/*
 * Checks how AppConfig stores settings on disk by writing files by hand, calling it, and comparing
 * what it returns and the bytes it leaves. Three kinds of storage are covered: the main key =
 * value file, one such file per role, and role texts that are whole files. Later tests cover the
 * temp folder, settings files that are symbolic links, and reads in one thread while another
 * rewrites the file. The tests work in the folder named by configFolder() and expect settings to
 * be on disk as soon as a setter returns.
 */
#include <gtest/gtest.h>

#include "config/AppConfig.h"
#include "support/TestEnvironment.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using parlavox_test::configFolder;
using parlavox_test::readFile;
using parlavox_test::writeFile;

namespace {

std::string iniPath() {
    return configFolder() + "/Parlavox.ini";
}

// The test follows symbolic links, so a link whose target is missing counts as not existing.
bool exists(const std::string& path) {
    return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

// Names come in the order the directory yields them, unsorted and without "." and "..". A folder
// that cannot be opened gives an empty list, since the loop then ends at once.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    g_autoptr(GDir) dir = g_dir_open(folder.c_str(), 0, nullptr);
    while (const gchar* name = dir != nullptr ? g_dir_read_name(dir) : nullptr) {
        names.emplace_back(name);
    }
    return names;
}

TEST(SettingsFiles, FirstReadCreatesTheFolderAndFirstWriteOneLine) {
    // XDG_CONFIG_HOME must already be set, as a std::string cannot be built from null. The value
    // is copied before g_setenv, which may invalidate the pointer g_getenv returned.
    const std::string base = std::string(g_getenv("XDG_CONFIG_HOME")) + "/not/yet/there";
    g_setenv("XDG_CONFIG_HOME", base.c_str(), TRUE);
    AppConfig config;
    // A read is enough to create the folder, parents included; the missing key itself reads as an
    // empty text.
    EXPECT_EQ(config.getValue("ai_role_index"), "");
    EXPECT_TRUE(g_file_test((base + "/Parlavox").c_str(), G_FILE_TEST_IS_DIR));
    EXPECT_EQ(config.getConfigFilePath(), base + "/Parlavox/Parlavox.ini");

    config.setValue("ai_role_index", "3");
    // The only line carries no line feed at its end.
    EXPECT_EQ(readFile(base + "/Parlavox/Parlavox.ini"), "ai_role_index = 3");
}

TEST(SettingsFiles, ReaderTakesEverythingAfterTheFirstEqualsSignOfTheFirstLineOfTheKey) {
    struct Case {
        std::string content;
        std::string key;
        std::string value;
    };
    // The name is cut off at the first "=" and both sides are trimmed: "model = a = b" gives the
    // key "model" and the value "a = b". An empty expected value stands both for an empty entry
    // and for a key that was not found, so the rows with a later line for the same key tell the
    // two apart.
    const std::vector<Case> cases = {
        {"model=gpt", "model", "gpt"},
        {"   model   =   gpt  ", "model", "gpt"},
        {"model = gpt\r", "model", "gpt"},
        {"model = gpt\r\nother = x\r", "other", "x"},
        {"model =\nmodel = later", "model", "later"},       // ends right after "=": no entry
        {"model\nmodel = later", "model", "later"},         // no "=": no entry
        {"model = a = b\nmodel = later", "model", "a = b"}, // the value holds the second "="
        {"model = take=1\nmodel = later", "model", "take=1"},
        {"model = ends=", "model", "ends="},
        {"model==", "model", "="},
        {"model = =\r", "model", "="},
        {"model =   \nmodel = later", "model", ""}, // only blanks after "=": an empty value
        {"model = first\nmodel = second", "model", "first"},
        {"Model = x", "model", ""},
        {"model = x", " model", ""},
        {"\n\nmodel = x\n", "model", "x"},
        {"", "model", ""},
    };
    // One object reads every row although the file changes beneath it, so getValue must not answer
    // from an earlier read.
    AppConfig config;
    for (const Case& c : cases) {
        writeFile(iniPath(), c.content);
        EXPECT_EQ(config.getValue(c.key), c.value) << "content: \"" << c.content << "\" key \"" << c.key << "\"";
    }
}

TEST(SettingsFiles, WriterReplacesEveryLineOfTheKeyAndKeepsTheRest) {
    struct Case {
        std::string before;
        std::string key;
        std::string value;
        std::string after;
    };
    // Each line of the key becomes "key = value", and other lines keep their bytes, blank ones
    // included. In the first row both "x = 1" and "x=2" turn into "x = 9". A key not found is
    // appended: "a = 1\n" becomes "a = 1\nb = 2", with no line feed after the new last line. A
    // replaced line keeps its carriage return if it had one.
    const std::vector<Case> cases = {
        {"x = 1\nfoo\nx=2\n  \nother = y", "x", "9", "x = 9\nfoo\nx = 9\n  \nother = y"},
        {"a = 1\n\nb = 2", "c", "3", "a = 1\n\nb = 2\nc = 3"},
        {"a = 1\n", "b", "2", "a = 1\nb = 2"},
        {"a = 1\r\nb = 2", "b", "3", "a = 1\r\nb = 3"},
        {"a = 1\r\nb = 2\r\nc = 3", "b", "4", "a = 1\r\nb = 4\r\nc = 3"},
        {"x\n x = a = b", "x", "1", "x\nx = 1"}, // a line without "=" is not the key's
        {"x =\nx= a=b=", "x", "c=d", "x = c=d\nx = c=d"},
        {"X = 1", "x", "2", "X = 1\nx = 2"},
        {"", "k", "  v  ", "k =   v  "},
    };
    AppConfig config;
    for (const Case& c : cases) {
        writeFile(iniPath(), c.before);
        config.setValue(c.key, c.value);
        EXPECT_EQ(readFile(iniPath()), c.after) << "before: \"" << c.before << "\"";
    }
    // Reads what the last row of the table left behind, "k =   v  ": the blanks are stored as
    // given and trimmed only on reading. The row must stay last for this to hold.
    EXPECT_EQ(config.getValue("k"), "v");
}

TEST(SettingsFiles, RoleValuesLiveInTheirOwnFile) {
    AppConfig config;
    config.setRoleValue("translator", "ai_model_temperature", "0.7");
    config.setRoleValue("image_generation", "image_size_index", "2");
    EXPECT_EQ(readFile(configFolder() + "/translator_config.ini"), "ai_model_temperature = 0.7");
    EXPECT_EQ(config.getRoleValue("translator", "ai_model_temperature"), "0.7");
    // A role without a file reads as empty instead of borrowing another role's value.
    EXPECT_EQ(config.getRoleValue("writer", "ai_model_temperature"), "");
    EXPECT_EQ(config.getRoleValue("image_generation", "image_size_index"), "2");
    // The main file must not show a key that was written for a role.
    EXPECT_EQ(config.getValue("ai_model_temperature"), "");
}

TEST(SettingsFiles, RoleTextsAreWholeFilesByteForByte) {
    AppConfig config;
    EXPECT_EQ(config.loadRoleTexts("teacher").roleDescription, "");
    EXPECT_EQ(config.loadRoleTexts("teacher").requirements, "");

    // The text has "=", a CRLF and closing blank lines, all of which the key = value reader and
    // writer would alter.
    const std::string description = "You teach.\nkey = value = more\r\n\n";
    const std::string requirements = "  Be brief =\n";
    config.saveRoleText("teacher", "role_description", description);
    config.saveRoleText("teacher", "requirements", requirements);
    EXPECT_EQ(readFile(configFolder() + "/teacher_role_description.ini"), description);
    EXPECT_EQ(readFile(configFolder() + "/teacher_requirements.ini"), requirements);
    RoleTexts texts = config.loadRoleTexts("teacher");
    EXPECT_EQ(texts.roleDescription, description);
    EXPECT_EQ(texts.requirements, requirements);

    // Neither name below is a known text: "description" lacks its prefix and "Requirements"
    // differs in case. Equal listings before and after show that no file was made for them.
    const std::vector<std::string> before = folderEntries(configFolder());
    config.saveRoleText("teacher", "description", "other");
    config.saveRoleText("writer", "Requirements", "other");
    EXPECT_EQ(folderEntries(configFolder()), before);
    EXPECT_EQ(config.loadRoleTexts("teacher").roleDescription, description);
}

TEST(SettingsFiles, ClearTempFolderRemovesEverythingBelowItButNothingElse) {
    AppConfig config;
    const std::string temp = config.getTempFolder();
    EXPECT_EQ(temp, configFolder() + "/temp");
    ASSERT_TRUE(g_file_test(temp.c_str(), G_FILE_TEST_IS_DIR));
    writeFile(temp + "/a.wav", "x");
    writeFile(temp + "/nested/deeper/b.wav", "y");
    const std::string outside = parlavox_test::makeTempFolder("parlavox-outside-");
    writeFile(outside + "/keep.txt", "keep");
    // Removal must delete this link and not descend through it, or keep.txt outside would be lost.
    ASSERT_EQ(symlink(outside.c_str(), (temp + "/link").c_str()), 0);
    config.setValue("ai_role_index", "1");

    config.clearTempFolder();
    EXPECT_FALSE(exists(temp));
    EXPECT_EQ(readFile(outside + "/keep.txt"), "keep");
    EXPECT_EQ(config.getValue("ai_role_index"), "1");
    config.clearTempFolder(); // a missing folder is fine
    // Asking for the path creates the folder again, so callers can write there after a clearing.
    EXPECT_TRUE(g_file_test(config.getTempFolder().c_str(), G_FILE_TEST_IS_DIR));
    parlavox_test::removeTree(outside);
}

// Values as the dialog writes them come back exactly; files written before values could hold "=" read the same;
// a value no line can hold changes nothing.
TEST(SettingsFiles, ValuesRoundTripWithEqualsSignsBlanksAndLineEnds) {
    struct Case {
        std::string value;
        std::string readBack;
    };
    // Only the row with outer blanks reads back differently from what was written; the file itself
    // still holds those blanks.
    const std::vector<Case> cases = {
        {"/home/user/Music/take=1.mp3", "/home/user/Music/take=1.mp3"},
        {"a=b=c", "a=b=c"},
        {"ends in =", "ends in ="},
        {"=", "="},
        {"= leading", "= leading"},
        {"inner  blanks stay", "inner  blanks stay"},
        {"  outer blanks go  ", "outer blanks go"},
        {"", ""},
        {"\xe4\xb8\xad=\xe6\x96\x87", "\xe4\xb8\xad=\xe6\x96\x87"},
    };
    AppConfig config;
    // A rewritten file loses just its final "\n", which is what the substr below expresses:
    // nothing remains of an LF, and "\r" remains of a CRLF, so that file ends in "last = 2\r".
    for (const std::string& lineEnd : {std::string("\n"), std::string("\r\n")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("value \"" + c.value + "\", line end " + (lineEnd == "\n" ? "LF" : "CRLF"));
            // The key sits between two others, so damage to the line before or after it would
            // show.
            writeFile(iniPath(), "first = 1" + lineEnd + "tts_audio_file_path = old" + lineEnd + "last = 2" + lineEnd);
            config.setValue("tts_audio_file_path", c.value);
            EXPECT_EQ(config.getValue("tts_audio_file_path"), c.readBack);
            // Writing it once more replaces the line instead of adding another.
            config.setValue("tts_audio_file_path", c.value);
            // The last line loses its line feed, as it always did; a CRLF file stays CRLF.
            EXPECT_EQ(readFile(iniPath()), "first = 1" + lineEnd + "tts_audio_file_path = " + c.value + lineEnd +
                                               "last = 2" + lineEnd.substr(0, lineEnd.size() - 1));
            EXPECT_EQ(config.getValue("first"), "1");
            EXPECT_EQ(config.getValue("last"), "2");
        }
    }

    // Old files: one "=" per line reads as it always did.
    writeFile(iniPath(), "a = 1\nb=2\r\n  c  =  3  \nd =\nd = 4\ne = ");
    // "d =" ends right at the sign and is skipped, so d is 4 from the next line; "e = " has a
    // blank after the sign and counts as an empty value.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", ""}}) {
        EXPECT_EQ(config.getValue(key), value) << key;
    }

    // A line break cannot stand in a line: the file keeps the previous value.
    writeFile(iniPath(), "k = before");
    // Written as it stands, the second text would add a line of its own and so set another key.
    // The third has only a carriage return, which would blend into the line end.
    for (const char* broken : {"two\nlines", "injected\nopenai_base_url = http://example.com", "cr\r"}) {
        config.setValue("k", broken);
        config.setRoleValue("writer", "k", broken);
    }
    EXPECT_EQ(readFile(iniPath()), "k = before");
    // The role file goes by the same rule, and since it had no earlier value the key stays empty.
    EXPECT_EQ(config.getRoleValue("writer", "k"), "");
}

// Settings kept elsewhere (a dotfiles folder) and linked in stay linked; the target is replaced as a whole.
TEST(SettingsFiles, RewritingALinkedFileWritesThroughToItsTarget) {
    const std::string elsewhere = parlavox_test::makeTempFolder("parlavox-dotfiles-");
    // Creates the folder that the relative link below points into.
    writeFile(configFolder() + "/dotfiles/.keep", "");
    // A link to a link: the settings file leads to hop.ini and from there to final.ini, and the
    // write has to reach the last one.
    ASSERT_EQ(symlink((elsewhere + "/final.ini").c_str(), (elsewhere + "/hop.ini").c_str()), 0);
    struct Case {
        std::string linkText; // as stored in the link
        std::string realFile;
        bool exists;
    };
    // A relative link text counts from the folder that holds the link, not from the working
    // directory. The last row is a link to a file that does not exist yet; writing must create the
    // target.
    const std::vector<Case> cases = {
        {elsewhere + "/absolute.ini", elsewhere + "/absolute.ini", true},
        {"dotfiles/relative.ini", configFolder() + "/dotfiles/relative.ini", true},
        {elsewhere + "/hop.ini", elsewhere + "/final.ini", true},
        {elsewhere + "/not-yet.ini", elsewhere + "/not-yet.ini", false},
    };
    AppConfig config;
    const std::string link = iniPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linkText);
        if (c.exists) {
            writeFile(c.realFile, "kept = 1\nai_role_index = 2");
        }
        // Removes the link of the previous row but not its target; symlink() fails if the name is
        // still taken.
        g_unlink(link.c_str());
        ASSERT_EQ(symlink(c.linkText.c_str(), link.c_str()), 0);
        config.setValue("ai_role_index", "5");
        EXPECT_TRUE(g_file_test(link.c_str(), G_FILE_TEST_IS_SYMLINK)) << "the link stays a link";
        EXPECT_EQ(readFile(c.realFile), c.exists ? "kept = 1\nai_role_index = 5" : "ai_role_index = 5");
        EXPECT_EQ(config.getValue("ai_role_index"), "5");
    }
    // Whole-file texts too.
    const std::string requirements = configFolder() + "/writer_requirements.ini";
    ASSERT_EQ(symlink((elsewhere + "/requirements.txt").c_str(), requirements.c_str()), 0);
    config.saveRoleText("writer", "requirements", "Short.");
    EXPECT_TRUE(g_file_test(requirements.c_str(), G_FILE_TEST_IS_SYMLINK));
    EXPECT_EQ(readFile(elsewhere + "/requirements.txt"), "Short.");
    parlavox_test::removeTree(elsewhere);
}

// The worker thread reads while the main thread rewrites the file; a read must never see a partial file.
TEST(SettingsFiles, ReadsDuringRewritesAlwaysSeeAKeyThatIsAlwaysPresent) {
    AppConfig writer;
    writer.setValue("interface_language_index", "2");
    writer.setValue("tts_audio_file_path", "/home/user/speech.mp3");
    // Both threads touch this flag and the counters, so they are atomic.
    std::atomic<bool> writing = true;
    std::atomic<int> reads = 0;
    std::atomic<int> emptyReads = 0;
    std::thread reader([&] {
        // The reader has its own AppConfig; the two threads share nothing but the file.
        AppConfig config;
        // Reads at least 100 times even if the writer finishes before this thread gets going, so
        // the test cannot pass without having read.
        while (writing || reads < 100) {
            // This key is never rewritten with another value, so anything but "2" means that the
            // read met a missing, empty or cut-off file.
            if (config.getValue("interface_language_index") != "2") {
                ++emptyReads;
            }
            ++reads;
        }
    });
    for (int i = 0; i < 1000; ++i) {
        // Odd numbers go to text_model_index and even ones to the other key, so the last round,
        // 999, is what the final check reads back.
        writer.setValue(i % 2 ? "text_model_index" : "translation_language_index", std::to_string(i));
    }
    writing = false;
    // The counters are final only after the join, and a std::thread destroyed while joinable ends
    // the program.
    reader.join();
    EXPECT_EQ(emptyReads, 0) << "of " << reads << " reads";
    EXPECT_EQ(writer.getValue("text_model_index"), "999");
}

} // namespace
