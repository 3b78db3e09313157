#include "multimedia/AppMultimedia.h"

#include "config/WorkerThread.h"

#include <glib.h>
#include <vlc/vlc.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace {

// A program installed next to its own libVLC plug-ins finds them under the working folder. Debian's libVLC
// finds its plug-ins by itself, and pointing the variable at a folder that does not exist breaks that, so
// the variable is only set when it is unset and the folder is really there.
void preparePluginPath() {
    if (g_getenv("VLC_PLUGIN_PATH") != nullptr) {
        return;
    }
    std::error_code error;
    std::filesystem::path workingFolder = std::filesystem::current_path(error);
    if (error) {
        return;
    }
    std::filesystem::path pluginFolder = workingFolder / "lib" / "vlc" / "plugins";
    if (std::filesystem::is_directory(pluginFolder, error)) {
        g_setenv("VLC_PLUGIN_PATH", pluginFolder.c_str(), TRUE);
    }
}

libvlc_instance_t* createInstance() {
    std::vector<std::string> arguments{"--no-video"};
    const char* extra = g_getenv(AppMultimedia::extraArgumentsVariable);
    g_auto(GStrv) extraArguments = nullptr;
    if (extra != nullptr && g_shell_parse_argv(extra, nullptr, &extraArguments, nullptr)) {
        for (gchar** argument = extraArguments; *argument != nullptr; ++argument) {
            arguments.emplace_back(*argument);
        }
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    return libvlc_new(static_cast<int>(argv.size()), argv.data());
}

constexpr libvlc_event_type_t endEvents[] = {libvlc_MediaPlayerEndReached, libvlc_MediaPlayerEncounteredError};

} // namespace

AppMultimedia::AppMultimedia(std::string audioFilePath, std::function<void()> onFinished)
    : audioFilePath(std::move(audioFilePath)), onFinished(std::move(onFinished)) {
    preparePluginPath();
    instance = createInstance();
}

AppMultimedia::~AppMultimedia() {
    releasePlayer();
}

void AppMultimedia::start(std::unique_ptr<AppMultimedia> player) {
    // The thread's callable alone owns the player (shared only because a callable must be copyable): it goes when
    // playback and the callback are over, on that thread. Should no thread be had, the player goes with the
    // callable and the exception is passed on.
    startWorkerThread([owned = std::shared_ptr<AppMultimedia>(std::move(player))] { owned->play(); },
                      [](const std::system_error& error) { throw error; });
}

void AppMultimedia::play() {
    try {
        if (instance != nullptr) {
            if (libvlc_media_t* media = libvlc_media_new_path(instance, audioFilePath.c_str())) {
                player = libvlc_media_player_new_from_media(media);
                libvlc_media_release(media);
            }
        }
        if (player != nullptr) {
            libvlc_event_manager_t* events = libvlc_media_player_event_manager(player);
            for (libvlc_event_type_t type : endEvents) {
                libvlc_event_attach(events, type, &AppMultimedia::onEndReached, this);
            }
            eventsAttached = true;
            if (libvlc_media_player_play(player) == 0) {
                waitUntilOver();
            }
        }
    } catch (...) {
        // Whatever went wrong, the owner still hears about the end below.
    }
    finish();
}

// Waits for libVLC's end or error event. The player's state is watched as well, and a playback that makes
// no progress for a long time is given up, so a media that never starts cannot hold the thread forever.
void AppMultimedia::waitUntilOver() {
    using namespace std::chrono_literals;
    constexpr auto pollInterval = 200ms;
    constexpr auto stallLimit = 30s;

    auto lastProgress = std::chrono::steady_clock::now();
    libvlc_state_t lastState = libvlc_NothingSpecial;
    libvlc_time_t lastTime = -1;
    bool running = false;

    std::unique_lock lock(endMutex);
    while (!endSignal.wait_for(lock, pollInterval, [this] { return ended; })) {
        lock.unlock();
        libvlc_state_t state = libvlc_media_player_get_state(player);
        libvlc_time_t time = libvlc_media_player_get_time(player);
        lock.lock();
        if (state == libvlc_Ended || state == libvlc_Error || (running && state == libvlc_Stopped)) {
            return;
        }
        running = running || state == libvlc_Opening || state == libvlc_Buffering || state == libvlc_Playing;
        auto now = std::chrono::steady_clock::now();
        if (state != lastState || time != lastTime) {
            lastState = state;
            lastTime = time;
            lastProgress = now;
        } else if (now - lastProgress > stallLimit) {
            return;
        }
    }
}

void AppMultimedia::releasePlayer() {
    if (player != nullptr) {
        if (eventsAttached) {
            // Detaching waits for a callback still running on libVLC's event thread.
            libvlc_event_manager_t* events = libvlc_media_player_event_manager(player);
            for (libvlc_event_type_t type : endEvents) {
                libvlc_event_detach(events, type, &AppMultimedia::onEndReached, this);
            }
            eventsAttached = false;
        }
        libvlc_media_player_stop(player);
        libvlc_media_player_release(player);
        player = nullptr;
    }
    if (instance != nullptr) {
        libvlc_release(instance);
        instance = nullptr;
    }
}

// Runs on the playback thread, never inside a libVLC callback.
void AppMultimedia::finish() {
    releasePlayer();
    std::function<void()> callback = std::move(onFinished);
    if (callback) {
        try {
            callback();
        } catch (...) {
            // Nothing above this detached thread could handle it.
        }
    }
}

void AppMultimedia::onEndReached(const libvlc_event_t* event, void* userData) {
    if (event == nullptr || userData == nullptr) {
        return;
    }
    if (event->type != libvlc_MediaPlayerEndReached && event->type != libvlc_MediaPlayerEncounteredError) {
        return;
    }
    auto* self = static_cast<AppMultimedia*>(userData);
    std::lock_guard lock(self->endMutex);
    self->ended = true;
    self->endSignal.notify_one();
}
