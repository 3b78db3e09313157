#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_event_t;

// Plays one audio file once through libVLC and reports the end through onFinished.
//
// Hand it to start(): playback runs on a detached thread that owns the object, onFinished is invoked exactly
// once (off the main thread) when playback has ended or could not start, and the object goes with the thread.
// By the time onFinished runs, every libVLC resource has been released.
//
// Extra libVLC arguments can be given through the environment variable PARLAVOX_VLC_ARGS (shell syntax),
// for example "--aout=adummy" for silent playback in tests.
class AppMultimedia {
public:
    // Prepares the plug-in search path and creates the libVLC instance; a failed instance is not an error
    // here, start() then simply finishes at once.
    AppMultimedia(std::string audioFilePath, std::function<void()> onFinished);
    ~AppMultimedia();

    AppMultimedia(const AppMultimedia&) = delete;
    AppMultimedia& operator=(const AppMultimedia&) = delete;

    // Starts playback on a detached thread and returns at once. If the thread cannot be created, the player is
    // destroyed, onFinished is not invoked, and the std::system_error is passed on.
    static void start(std::unique_ptr<AppMultimedia> player);

    // Writes a WAV file (mono, 16-bit, 24000 Hz) holding pcmBytes unchanged after a 44-byte header.
    // True when the file was written completely. The file appears under wavPath only when complete; on
    // failure nothing is left behind. Never throws.
    static bool convertPcmToWav(const std::string& wavPath, std::string_view pcmBytes);

    // The same, streaming the samples from the raw PCM file pcmPath instead of memory. False also when
    // pcmPath cannot be read or is too large for the header's 32-bit sizes (about 4 GiB). Never throws.
    static bool convertPcmFileToWav(const std::string& pcmPath, const std::string& wavPath);

    // Environment variable with extra libVLC arguments.
    static constexpr const char* extraArgumentsVariable = "PARLAVOX_VLC_ARGS";

private:
    void play();
    void waitUntilOver();
    void releasePlayer();
    void finish();
    // Receives the end-reached and the error event, so a file libVLC cannot play ends the same way.
    static void onEndReached(const libvlc_event_t* event, void* userData);

    std::string audioFilePath;
    std::function<void()> onFinished;
    libvlc_instance_t* instance = nullptr;
    libvlc_media_player_t* player = nullptr;
    bool eventsAttached = false;

    // Set by libVLC's event thread, read by the playback thread, which does the teardown: libVLC must not
    // stop or release a player from inside its own event callback.
    std::mutex endMutex;
    std::condition_variable endSignal;
    bool ended = false;
};
