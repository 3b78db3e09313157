#include "mainwindow/MainWindow.h"

#include "mainwindow/ChatTexts.h"
#include "mainwindow/RequestLauncher.h"
#include "mainwindow/WidgetValues.h"
#include "text/Placeholders.h"

#include <exception>

namespace {

// Roles whose material is the message alone: the user text view is not theirs.
bool ignoresUserText(const std::string& role) {
    return role == "teacher" || role == "programmer" || role == "custom_role";
}

bool isPlainOpenAISpeechModel(const std::string& modelId) {
    return modelId == "tts-1" || modelId == "tts-1-hd";
}

// Not an interface text: the log's headers stay English in every language, as the log goes back to the model as
// the conversation's context.
std::string userEntry(const std::string& body) {
    return "User (" + getCurrentTimestamp() + "):\n\n" + body;
}

} // namespace

void MainWindow::whenButtonSubmitClicked() {
    appendChatEntry(userEntry(getTextViewText(textviewUserMessage)));
    requestCommunication();
}

void MainWindow::whenButtonProcessTTSClicked() {
    // Like Submit, the entry goes to the end of the log, wherever the user left the cursor.
    appendChatEntry(userEntry(buildCharacterCountText()));
    speakerArea.buttonProcessTTS.set_sensitive(false);
    requestCommunication();
}

std::string MainWindow::buildCharacterCountText() const {
    const Glib::ustring userText = getTextViewText(textviewUserText);
    std::string count = replacePlaceholder(getText("text_characters_count"), std::to_string(userText.size()));
    if (speakerArea.scrolledwindowSpeakerInstruction.get_visible()) {
        if (const Glib::ustring instruction = getTextViewText(speakerArea.textviewSpeakerInstruction);
            !instruction.empty()) {
            count += "\n\n" + instruction.raw();
        }
    }
    return count;
}

void MainWindow::appendChatEntry(const std::string& entry) {
    // After whatever is still being written into the log.
    textFeeder.append(textviewChatHistory.get_buffer(), TextFeeder::share(makeValidUtf8(entry)), "\n\n");
}

void MainWindow::requestCommunication() {
    // The end of a long answer still being written goes in now, before the buttons are taken: the request
    // then sees the log complete, and the answer's own hand-back of its button is behind it.
    textFeeder.finish();
    // A re-check still pending from earlier typing would give the button back while the request runs.
    submitSensitivityTimer.disconnect();
    buttonSubmit.set_sensitive(false);
    speakerArea.buttonProcessTTS.set_sensitive(false);
    try {
        launchCommunication(collectRequestData(), attachedFiles.getFiles(), resultQueue);
    } catch (const std::exception& error) {
        // Shown like any failed request, which also gives the start button back.
        resultQueue->pushResult(CommunicationCallbackData::failure(currentRole, error.what()));
    }
}

CommunicationRequestData MainWindow::collectRequestData() const {
    CommunicationRequestData request;
    request.aiRole = currentRole;
    request.aiModel = currentAIModel;
    request.interfaceLanguage = interfaceLanguage;
    request.translationLanguage = translationLanguage;
    request.ttsVoice = speakerArea.getVoice();
    if (!ignoresUserText(currentRole)) {
        request.userText = getTextViewText(textviewUserText);
    }
    if (currentRole == "speaker") {
        // OpenAI's tts-1 models take no instruction.
        if (!isPlainOpenAISpeechModel(currentAIModel)) {
            request.userMessage = getTextViewText(speakerArea.textviewSpeakerInstruction);
        }
    } else {
        request.userMessage = getTextViewText(textviewUserMessage);
    }
    // The log already ends with the entry of the click that started this request.
    if (chatContextEnabled) {
        request.chatHistory = getTextViewText(textviewChatHistory);
    }
    // Attached files are read later, off the main loop (launchCommunication).

    imageOptionBar.fillRequest(request);
    return request;
}

void MainWindow::whenCommunicationDispatched() {
    // Once the window has closed its widgets are gone; whatever is still queued is dropped.
    if (resultQueue->isClosed()) {
        return;
    }
    if (const std::vector<FileReadReport> reports = resultQueue->takeFileReports(); !reports.empty()) {
        attachedFiles.applyFileReadReports(reports);
    }
    while (std::optional<CommunicationCallbackData> result = resultQueue->takeResult()) {
        communicationResult = std::move(*result);
        showCommunicationResult();
        if (resultQueue->isClosed()) {
            return;
        }
    }
}

void MainWindow::stopPendingWorkflows() {
    resultQueue->close();
    attachedFiles.closeFileChooser();
}
