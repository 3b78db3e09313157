/*
 * Plays the speaker area's last audio file and tells the area when playback is over. Once
 * beginPlayback has agreed, the two failure paths and the player's own callback all post
 * whenPlaybackEnded through the worker channel, so the area does not stay in its playing state.
 */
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
        g_warning("处理PCM文件时出错: %s", error.what());
        workerChannel.post([this]() { whenPlaybackEnded(); });
        return;
    }
    try {
        // The callback owns a sender and touches the window only inside the posted function.
        AppMultimedia::start(std::make_unique<AppMultimedia>(
            file, [channel = workerChannel.sender(), this]() { channel.post([this]() { whenPlaybackEnded(); }); }));
    } catch (const std::exception& error) {
        g_warning("创建 AppMultimedia 实例时出错: %s", error.what());
        workerChannel.post([this]() { whenPlaybackEnded(); });
    }
}

void MainWindow::whenPlaybackEnded() {
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->playbackEnded();
    }
}
