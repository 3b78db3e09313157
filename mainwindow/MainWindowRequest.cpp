#include "mainwindow/MainWindow.h"

#include "layout/DropDownItems.h"

#include "communication/ModelFamilies.h"
#include "mainwindow/ChatTexts.h"
#include "mainwindow/RequestLauncher.h"
#include "mainwindow/WidgetValues.h"
#include "text/Placeholders.h"
#include "text/RoleTraits.h"

#include <glib/gstdio.h>

#include <exception>

namespace {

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
    requestCommunication();
}

std::string MainWindow::buildCharacterCountText() const {
    const Glib::ustring userText = getTextViewText(textviewUserText);
    std::string count = replacePlaceholder(getText("text_characters_count"), std::to_string(userText.size()));
    if (const SpeakerArea* speaker = speakerAreaIfBuilt();
        speaker != nullptr && speaker->scrolledwindowSpeakerInstruction.get_visible()) {
        if (const Glib::ustring instruction = getTextViewText(speaker->textviewSpeakerInstruction);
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
    // The end of a long answer still being written goes in now: the request then sees the log complete.
    textFeeder.finish();
    const std::string role = currentRole;
    const RunningRequests::Request& running = runningRequests.start(role, getSelectedItemText(dropdownAIModel));
    updateActions();
    const std::uint64_t id = running.id;
    // Whatever a request reports after it was stopped is dropped.
    const auto finished = [this, role, id](CommunicationCallbackData result) {
        if (runningRequests.find(role, id) == nullptr) {
            // Stopped after its worker last looked: the file it wrote goes too.
            if (!result.filePath.empty()) {
                g_unlink(result.filePath.c_str());
            }
            return;
        }
        if (role == currentRole) {
            withdrawLiveAnswer();
        }
        runningRequests.finish(role, id);
        receiveResult(std::move(result));
        updateRequestWaitBars();
        updateActions();
    };
    RequestReceivers receivers{
        [this](std::vector<FileReadReport> reports) { attachedFiles.applyFileReadReports(reports); }, finished, {}};
    if (roleTraits(role).modelType == ModelType::Text) {
        receivers.partial = [this, role, id](std::string output, std::string addition) {
            showPartialAnswer(role, id, output, addition);
        };
    }
    updateRequestWaitBars();
    try {
        launchCommunication(collectRequestData(), attachedFiles.getFiles(), workerChannel.sender(),
                            std::move(receivers), running.cancellable);
    } catch (const std::exception& error) {
        // Shown like any failed request, which also gives the start button back.
        workerChannel.post(
            [finished, result = CommunicationCallbackData::failure(roleTraits(role).role, error.what())]() mutable {
                finished(std::move(result));
            });
    }
}

CommunicationRequestData MainWindow::collectRequestData() const {
    CommunicationRequestData request;
    request.aiRole = roleTraits(currentRole).role;
    request.aiModel = currentAIModel;
    request.interfaceLanguage = interfaceLanguage;
    request.translationLanguage = translationLanguage;
    const SpeakerArea* speaker = speakerAreaIfBuilt();
    if (speaker != nullptr) {
        request.ttsVoice = speaker->getVoice();
    }
    if (roleTraits(currentRole).sendsUserText) {
        request.userText = getTextViewText(textviewUserText);
    }
    if (roleTraits(currentRole).role == AiRole::Speaker) {
        // OpenAI's tts-1 models take no instruction.
        if (speaker != nullptr &&
            !isPlainOpenAISpeechModel(currentAIModel, appConfig.getProviderOfModel(currentAIModel))) {
            request.userMessage = getTextViewText(speaker->textviewSpeakerInstruction);
        }
    } else {
        request.userMessage = getTextViewText(textviewUserMessage);
    }
    // The log already ends with the entry of the click that started this request.
    if (chatContextEnabled) {
        request.chatHistory = getTextViewText(textviewChatHistory);
    }
    // Attached files are read later, off the main loop (launchCommunication).

    if (const ImageOptionBar* bar = imageOptionBarIfBuilt()) {
        bar->fillRequest(request);
    }
    return request;
}

void MainWindow::receiveResult(CommunicationCallbackData result) {
    communicationResult = std::move(result);
    showCommunicationResult();
}

void MainWindow::stopPendingWorkflows() {
    workerChannel.close();
    runningRequests.stopAll();
    attachedFiles.closeFileChooser();
}
