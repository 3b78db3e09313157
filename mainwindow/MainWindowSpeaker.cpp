#include "mainwindow/MainWindow.h"

#include "mainwindow/FlagGuard.h"
#include "multimedia/AppMultimedia.h"
#include "multimedia/WavCache.h"

#include <gtkmm/stringlist.h>

#include <iostream>

namespace {

// Each provider remembers its own voice.
std::string voiceIndexKey(const std::string& providerId) {
    return providerId == "google_gemini" ? "google_gemini_tts_voice_index" : "openai_tts_voice_index";
}

} // namespace

void MainWindow::populateTTSVoiceDropdown() {
    const std::string provider = appConfig.getProviderOfModel(currentAIModel);
    const std::vector<std::string> names = appCatalog.getVoiceDisplayNames(provider);
    ttsVoicePosition =
        AppConfig::parsePosition(appConfig.getValue(voiceIndexKey(provider)), static_cast<int>(names.size()));
    ttsVoice = appCatalog.getVoiceIdAt(provider, ttsVoicePosition);

    FlagGuard guard(updatingTTSVoiceDropdown);
    dropdownTTSVoice.set_model(Gtk::StringList::create(std::vector<Glib::ustring>(names.begin(), names.end())));
    dropdownTTSVoice.set_selected(static_cast<guint>(ttsVoicePosition));
}

void MainWindow::whenDropdownTTSVoiceChanged() {
    if (updatingTTSVoiceDropdown || restoringRoleValues) {
        return;
    }
    const guint selected = dropdownTTSVoice.get_selected();
    if (selected == GTK_INVALID_LIST_POSITION) {
        return;
    }
    const std::string provider = appConfig.getProviderOfModel(currentAIModel);
    appConfig.setValue(voiceIndexKey(provider), std::to_string(selected));
    ttsVoicePosition = static_cast<int>(selected);
    ttsVoice = appCatalog.getVoiceIdAt(provider, ttsVoicePosition);
}

void MainWindow::updateSpeakerArea() {
    if (currentRole != "speaker") {
        boxSpeakerArea.set_visible(false);
        return;
    }
    populateTTSVoiceDropdown();
    boxSpeakerArea.set_visible(true);
    // OpenAI's tts-1 models take no instruction; their voices and Process stay.
    const bool plainOpenAISpeech = (currentAIModel == "tts-1" || currentAIModel == "tts-1-hd") &&
                                   appConfig.getProviderOfModel(currentAIModel) != "google_gemini";
    for (Gtk::Widget* instruction : std::initializer_list<Gtk::Widget*>{
             &boxSpeakerInstructionHeader, &labelSpeakerInstruction, &scrolledwindowSpeakerInstruction}) {
        instruction->set_visible(!plainOpenAISpeech);
    }
}

void MainWindow::playAudio() {
    if (!lastAudioFileExists()) {
        return;
    }
    audioPlayedOnce = true;
    updatePlayAudioButtonLabel();
    // Until the playback has ended: a click plays the file once, never twice at the same time.
    audioPlaying = true;
    buttonPlayAudio.set_sensitive(false);

    std::string file = lastAudioFilePath;
    try {
        // Raw PCM speech is played from a WAV copy, made once per distinct content.
        if (isPcmAudioPath(file)) {
            file = prepareCachedWav(file, appConfig.getTempFolder());
        }
    } catch (const std::exception& error) {
        std::cerr << "处理PCM文件时出错: " << error.what() << "\n";
        playbackDispatcher.emit();
        return;
    }
    try {
        AppMultimedia::start(std::make_unique<AppMultimedia>(file, playbackNotifier.makeCallback()));
    } catch (const std::exception& error) {
        std::cerr << "创建 AppMultimedia 实例时出错: " << error.what() << "\n";
        playbackDispatcher.emit();
    }
}

void MainWindow::whenPlaybackEnded() {
    audioPlaying = false;
    updatePlayAudioButtonSensitivity();
}

void MainWindow::updatePlayAudioButtonSensitivity() {
    // Whatever the model and the keys: replaying needs only the file.
    buttonPlayAudio.set_sensitive(lastAudioFileExists() && !audioPlaying);
}

void MainWindow::updatePlayAudioButtonLabel() {
    if (!audioPlayedOnce) {
        buttonPlayAudio.set_label(getText("play_audio"));
        buttonPlayAudio.set_size_request(90, -1);
        return;
    }
    buttonPlayAudio.set_label(getText("play_again"));
    // The Polish text is the longest.
    buttonPlayAudio.set_size_request(interfaceLanguagePosition == 1 ? 120 : 90, -1);
}
