// Where generated images and audio go: the configured pattern corrected to what the model can produce, and
// a new time-stamped name that never overwrites an earlier file.
#include "communication/OutputPaths.h"
#include "config/AppConfig.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

// Each test gets its own temporary folder and a configuration with models of both providers. The
// name "unregistered-model" used below is left out on purpose, to show what happens when the
// configuration knows nothing about a model.
class OutputPaths : public testing::Test {
protected:
    void SetUp() override {
        folder = makeTempFolder("parlavox-output-");
        config.addModel("GPT Image", "gpt-image-1", "openai", "image_generation");
        config.addModel("DALL-E 3", "dall-e-3", "openai", "image_generation");
        config.addModel("GPT Image Mini", "gpt-image-1-mini", "openai", "image_generation");
        config.addModel("Gemini Image", "gemini-2.0-flash-image", "google_gemini", "image_generation");
        config.addModel("TTS", "tts-1", "openai", "tts");
        config.addModel("Gemini TTS", "gemini-2.5-flash-tts", "google_gemini", "tts");
    }
    void TearDown() override { removeTree(folder); }

    // Gives a path inside the temporary folder, so it is only useful once SetUp has filled folder.
    std::string in(const std::string& name) const { return folder + "/" + name; }

    AppConfig config;
    std::string folder;
};

TEST_F(OutputPaths, ImageNameFollowsWhatTheModelCanProduce) {
    struct Case {
        const char* pattern;
        const char* model;
        const char* name;
        const char* format;
    };
    // The format is the name sent for the image type, not the extension: "cat.jpeg" is saved as
    // "cat.jpg" with format "jpeg". An extension the model cannot produce becomes png, as jpg does
    // for dall-e-3 and webp for Gemini. The comparison is case-sensitive, so "CAT.JPG" turns into
    // "CAT.png". An unregistered model keeps gif and tiff but not svg.
    const std::vector<Case> cases = {
        {"cat.jpg", "gpt-image-1", "cat.jpg", "jpeg"},
        {"cat.jpeg", "gpt-image-1", "cat.jpg", "jpeg"},
        {"cat.webp", "gpt-image-1", "cat.webp", "webp"},
        {"cat.jpg", "gpt-image-1-mini", "cat.jpg", "jpeg"}, // the whole family
        {"cat.jpg", "dall-e-3", "cat.png", "png"},
        {"cat.webp", "dall-e-3", "cat.webp", "webp"},
        {"cat.jpg", "gemini-2.0-flash-image", "cat.jpg", "jpeg"},
        {"cat.webp", "gemini-2.0-flash-image", "cat.png", "png"},
        {"shot", "gpt-image-1", "shot.png", "png"},
        {"CAT.JPG", "gpt-image-1", "CAT.png", "png"},
        {"cat.gif", "unregistered-model", "cat.gif", "gif"},
        {"cat.jpg", "unregistered-model", "cat.jpg", "jpeg"},
        {"cat.svg", "unregistered-model", "cat.png", "png"},
        {"my.cat.tiff", "unregistered-model", "my.cat.tiff", "tiff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.model);
        // The pattern is read from the settings at each call, so one configuration serves all the
        // cases.
        config.setValue("image_generation_file_path", in(c.pattern));
        auto [path, format] = getImageOutputPath(config, c.model);
        EXPECT_EQ(path, in(c.name));
        EXPECT_EQ(format, c.format);
    }
}

TEST_F(OutputPaths, SpeechNameFollowsTheProvider) {
    struct Case {
        const char* pattern;
        const char* model;
        const char* name;
        const char* format;
    };
    // An unsuitable or missing extension falls back to mp3 for OpenAI and to wav for Gemini. The
    // realtime models give wav whatever the pattern says, and they are recognised by id, since
    // SetUp does not register them. As with images, case matters: "talk.WAV" becomes "talk.mp3".
    const std::vector<Case> cases = {
        {"talk.wav", "tts-1", "talk.wav", "wav"},
        {"talk.wav", "gemini-2.5-flash-tts", "talk.wav", "wav"},
        {"talk.ogg", "tts-1", "talk.mp3", "mp3"},
        {"talk", "tts-1", "talk.mp3", "mp3"},
        {"talk", "gemini-2.5-flash-tts", "talk.wav", "wav"},
        {"talk.WAV", "tts-1", "talk.mp3", "mp3"},
        {"talk.opus", "unregistered-model", "talk.opus", "opus"},
        {"talk.mp3", "gpt-realtime-2.1-mini", "talk.wav", "wav"},
        {"talk.pcm", "gpt-realtime", "talk.wav", "wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.model);
        config.setValue("tts_audio_file_path", in(c.pattern));
        auto [path, format] = getSpeechOutputPath(config, c.model);
        EXPECT_EQ(path, in(c.name));
        EXPECT_EQ(format, c.format);
    }
}

TEST_F(OutputPaths, DefaultsLieInTheUsersSpecialFolders) {
    // GLib returns null when the system defines no such folder, as on a bare build machine, and
    // then the plain file name is expected. The returned string belongs to GLib and must not be
    // freed.
    auto expected = [](GUserDirectory directory, const std::string& name) {
        const char* special = g_get_user_special_dir(directory);
        return special != nullptr ? std::string(special) + "/" + name : name;
    };
    // No pattern is set in this test, so both calls take their built-in defaults.
    EXPECT_EQ(getImageOutputPath(config, "gpt-image-1").first,
              expected(G_USER_DIRECTORY_PICTURES, "generated_image.png"));
    EXPECT_EQ(getSpeechOutputPath(config, "tts-1").first, expected(G_USER_DIRECTORY_DOWNLOAD, "tts_audio.mp3"));
}

TEST_F(OutputPaths, TimestampedNamesAndTheirFolders) {
    struct Case {
        std::string path;
        std::string result;
    };
    // The stamp goes before the last extension only, so "archive.tar.gz" keeps ".gz" at the end. A
    // leading dot does not start an extension: ".hidden" gets the stamp at its end, like "noext".
    const std::vector<Case> cases = {
        {in("new/deeper/cat.jpg"), in("new/deeper/cat_20240102030405.jpg")},
        {in("archive.tar.gz"), in("archive.tar_20240102030405.gz")},
        {in(".hidden"), in(".hidden_20240102030405")},
        {in("noext"), in("noext_20240102030405")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(makeTimestampedPath(c.path, "20240102030405"), c.result);
    }
    // The first case named folders that did not exist; making the path has created them.
    EXPECT_TRUE(std::filesystem::is_directory(in("new/deeper")));

    // Bare names stay relative to the current folder.
    EXPECT_EQ(makeTimestampedPath("cat.png", "20240102030405"), "cat_20240102030405.png");

    // Without a time given the current one is used, so only its shape can be checked: 14 digits,
    // the same length as "20240102030405". regex_match has to cover the whole name, which rules
    // out an added counter.
    std::string now = makeTimestampedPath(in("talk.mp3"));
    EXPECT_TRUE(std::regex_match(std::filesystem::path(now).filename().string(), std::regex(R"(talk_\d{14}\.mp3)")))
        << now;
}

TEST_F(OutputPaths, NamesTakenInTheSameSecondGetACounter) {
    // The same time is passed in all three calls to force the clash. Each name is written to disk
    // before the next call, so that the next call finds it taken. The counter starts at 2, because
    // the first file has none.
    const std::string first = makeTimestampedPath(in("cat.png"), "20240102030405");
    writeFile(first, "one");
    const std::string second = makeTimestampedPath(in("cat.png"), "20240102030405");
    writeFile(second, "two");
    const std::string third = makeTimestampedPath(in("cat.png"), "20240102030405");
    EXPECT_EQ(first, in("cat_20240102030405.png"));
    EXPECT_EQ(second, in("cat_20240102030405_2.png"));
    EXPECT_EQ(third, in("cat_20240102030405_3.png"));
    // The later names must not have touched the first file.
    EXPECT_EQ(readFile(first), "one");
}

TEST_F(OutputPaths, FolderThatIsAFileCannotBeCreated) {
    // A plain file stands where the folder should be, so creating the folder has to fail.
    writeFile(in("occupied"), "a file, not a folder");
    try {
        makeTimestampedPath(in("occupied/cat.png"), "20240102030405");
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        // rfind with position 0 tests for a prefix. The reason after it comes from the system and
        // differs between platforms, so the next check only asks that there is one. A bare
        // filesystem error is a runtime_error too and would be caught here, but it would fail this
        // check.
        EXPECT_EQ(std::string(error.what()).rfind("Failed to create directory: ", 0), 0u) << error.what();
        EXPECT_GT(std::string(error.what()).size(), std::string("Failed to create directory: ").size());
    }
}

} // namespace
