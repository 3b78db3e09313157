#include "mainwindow/MainWindow.h"

#include "multimedia/AppMultimedia.h"
#include "multimedia/WavCache.h"

#include <glib.h>

void MainWindow::playAudio() {
    if (!speakerArea().beginPlayback()) {
        return;
    }
    std::string file = speakerArea().getLastAudioFile();
    try {
        // Raw PCM speech is played from a WAV copy, made once per distinct content.
        if (isPcmAudioPath(file)) {
            file = prepareCachedWav(file, appConfig.getTempFolder());
        }
    } catch (const std::exception& error) {
        g_warning("Cannot prepare the audio file for playback: %s", error.what());
        workerChannel.post([this]() { whenPlaybackEnded(); });
        return;
    }
    try {
        AppMultimedia::start(std::make_unique<AppMultimedia>(
            file, [channel = workerChannel.sender(), this]() { channel.post([this]() { whenPlaybackEnded(); }); }));
    } catch (const std::exception& error) {
        g_warning("Cannot start the playback: %s", error.what());
        workerChannel.post([this]() { whenPlaybackEnded(); });
    }
}

void MainWindow::whenPlaybackEnded() {
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->playbackEnded();
    }
}
