#include <gtest/gtest.h>

#include "multimedia/AppMultimedia.h"
#include "support/TestEnvironment.h"

#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Restores an environment variable when the test ends.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : name(name) {
        if (const char* value = g_getenv(name)) {
            saved = value;
        }
    }
    ~SavedVariable() {
        if (saved) {
            g_setenv(name, saved->c_str(), TRUE);
        } else {
            g_unsetenv(name);
        }
    }

private:
    const char* name;
    std::optional<std::string> saved;
};

struct FinishRecord {
    std::mutex mutex;
    std::condition_variable signal;
    int calls = 0;
    bool onMainThread = false;
};

struct Outcome {
    int calls;
    bool onMainThread;
};

// Plays the file and waits for onFinished; then waits a little longer so that a second call would show.
Outcome playToTheEnd(const std::string& path) {
    auto record = std::make_shared<FinishRecord>();
    std::thread::id mainThread = std::this_thread::get_id();
    auto player = std::make_unique<AppMultimedia>(path, [record, mainThread] {
        std::lock_guard lock(record->mutex);
        ++record->calls;
        record->onMainThread = record->onMainThread || std::this_thread::get_id() == mainThread;
        record->signal.notify_all();
    });
    AppMultimedia::start(std::move(player));
    std::unique_lock lock(record->mutex);
    record->signal.wait_for(lock, 60s, [&] { return record->calls > 0; });
    record->signal.wait_for(lock, 500ms, [&] { return record->calls > 1; });
    return {record->calls, record->onMainThread};
}

std::string oneSecondWav(const std::string& folder) {
    std::string pcm;
    for (int i = 0; i < 24000; ++i) {
        auto sample = static_cast<std::uint16_t>((i % 55 < 27) ? 6000 : -6000);
        pcm.push_back(static_cast<char>(sample & 0xFF));
        pcm.push_back(static_cast<char>(sample >> 8));
    }
    std::string path = folder + "/one-second.wav";
    EXPECT_TRUE(AppMultimedia::convertPcmToWav(path, pcm));
    return path;
}

std::string randomBytes(std::size_t size) {
    std::mt19937 generator(42);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator());
    }
    return bytes;
}

class Playback : public testing::Test {
protected:
    void SetUp() override { g_setenv(AppMultimedia::extraArgumentsVariable, "--aout=adummy", TRUE); }
    void TearDown() override { parlavox_test::removeTree(folder); }

    SavedVariable savedArguments{AppMultimedia::extraArgumentsVariable};
    SavedVariable savedPluginPath{"VLC_PLUGIN_PATH"};
    std::string folder = parlavox_test::makeTempFolder("parlavox-play-");
};

TEST_F(Playback, EveryEndingCallsOnFinishedExactlyOnceOffTheMainThread) {
    parlavox_test::writeFile(folder + "/noise.wav", randomBytes(64 * 1024));
    parlavox_test::writeFile(folder + "/empty.mp3", "");

    struct Case {
        const char* what;
        std::string path;
        const char* vlcArguments;
    };
    const Case cases[] = {
        {"a one-second WAV", oneSecondWav(folder), "--aout=adummy"},
        {"random bytes", folder + "/noise.wav", "--aout=adummy"},
        {"an empty file", folder + "/empty.mp3", "--aout=adummy"},
        {"a missing file", folder + "/missing.wav", "--aout=adummy"},
        {"no libVLC instance", oneSecondWav(folder), "--aout=adummy --no-such-option-at-all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_setenv(AppMultimedia::extraArgumentsVariable, c.vlcArguments, TRUE);
        Outcome outcome = playToTheEnd(c.path);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.onMainThread);
    }
}

TEST_F(Playback, PlaysOneAfterAnotherAndSideBySide) {
    std::string wav = oneSecondWav(folder);
    EXPECT_EQ(playToTheEnd(wav).calls, 1);

    auto first = std::async(std::launch::async, [&] { return playToTheEnd(wav).calls; });
    auto second = std::async(std::launch::async, [&] { return playToTheEnd(wav).calls; });
    EXPECT_EQ(first.get(), 1);
    EXPECT_EQ(second.get(), 1);
}

class PluginPath : public Playback {
protected:
    void SetUp() override {
        Playback::SetUp();
        ASSERT_EQ(::chdir(folder.c_str()), 0);
    }
    void TearDown() override {
        std::filesystem::current_path(workingFolder);
        Playback::TearDown();
    }
    std::filesystem::path workingFolder = std::filesystem::current_path();
};

TEST_F(PluginPath, IsSetOnlyWhenUnsetAndTheFolderExists) {
    std::string missing = folder + "/missing.wav";

    g_setenv("VLC_PLUGIN_PATH", "/opt/elsewhere/plugins", TRUE);
    playToTheEnd(missing);
    EXPECT_STREQ(g_getenv("VLC_PLUGIN_PATH"), "/opt/elsewhere/plugins");

    // The system's libVLC finds its own plug-ins; a folder that is not there must not replace them.
    g_unsetenv("VLC_PLUGIN_PATH");
    EXPECT_EQ(playToTheEnd(oneSecondWav(folder)).calls, 1);
    EXPECT_EQ(g_getenv("VLC_PLUGIN_PATH"), nullptr);

    std::filesystem::create_directories(folder + "/lib/vlc/plugins");
    playToTheEnd(missing);
    ASSERT_NE(g_getenv("VLC_PLUGIN_PATH"), nullptr);
    EXPECT_EQ(std::filesystem::path(g_getenv("VLC_PLUGIN_PATH")),
              std::filesystem::canonical(folder) / "lib" / "vlc" / "plugins");
}

} // namespace
