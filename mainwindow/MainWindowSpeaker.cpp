#include "mainwindow/MainWindow.h"

void MainWindow::updateSpeakerArea() {
    if (currentRole != "speaker") {
        boxSpeakerArea.set_visible(false);
        return;
    }
    // OpenAI's tts-1 models take no instruction and have no speaker toolbar of their own.
    const bool plainOpenAISpeech = currentAIModel == "tts-1" || currentAIModel == "tts-1-hd";
    boxSpeakerArea.set_visible(!(plainOpenAISpeech && appConfig.getProviderOfModel(currentAIModel) != "google_gemini"));
}
