#include "mainwindow/MainWindow.h"

#include "mainwindow/ChatTexts.h"

namespace {

bool failed(const CommunicationCallbackData& result) {
    return result.addition == "error";
}

bool isTranslatorFamily(const std::string& role) {
    return role == "translator" || role == "writing_helper" || role == "writer";
}

} // namespace

void MainWindow::giveSubmitBack() {
    // While Submit is on screen it comes back only with the input the shown role needs.
    if (currentRole != "speaker") {
        updateSubmitSensitivity();
    } else {
        buttonSubmit.set_sensitive(true);
    }
}

void MainWindow::showCommunicationResult() {
    // Routed by the role that asked, not the one shown now: its panes get the answer.
    const CommunicationCallbackData& result = communicationResult;
    if (result.aiRole == "speaker") {
        showSpeechResult(result);
    } else if (result.aiRole == "image_generation") {
        showImageResult(result);
    } else {
        showTextResult(result);
    }
}

void MainWindow::showSpeechResult(const CommunicationCallbackData& result) {
    // The start button of the request comes back; while it is on screen, only with the input it needs.
    if (currentRole == "speaker") {
        updateSubmitSensitivity();
    } else {
        buttonProcessTTS.set_sensitive(true);
    }
    lastAudioFilePath = failed(result) ? std::string() : result.filePath;
    const bool playable = lastAudioFileExists();
    buttonPlayAudio.set_visible(playable);
    buttonPlayAudio.set_sensitive(playable);

    const std::string body =
        failed(result) ? result.text : replacePlaceholder(getText("audio_file_generated"), fileNameOf(result.filePath));
    // A speech entry always starts on its own paragraph, even in an empty log.
    auto history = textviewChatHistory.get_buffer();
    history->place_cursor(history->end());
    history->insert_at_cursor(makeValidUtf8("\n\nAI (" + getCurrentTimestamp() + "):\n\n" + body));
}

void MainWindow::showImageResult(const CommunicationCallbackData& result) {
    giveSubmitBack();
    const std::string header = "AI (" + getCurrentTimestamp() + "):\n\n";
    if (failed(result)) {
        appendChatEntry(header + "Error generating image: " + result.text);
        imageAvailable = false;
        lastImageFilePath.clear();
    } else {
        appendChatEntry(header + getText("image_generated_successfully"));
        imageAvailable = true;
        lastImageFilePath = result.filePath;
    }
    buttonShowImage.set_visible(imageAvailable);
}

void MainWindow::showTextResult(const CommunicationCallbackData& result) {
    giveSubmitBack();
    const std::string& role = result.aiRole;
    const std::string text = makeValidUtf8(result.text);
    const std::string addition = makeValidUtf8(result.addition);
    const std::string header = "AI (" + getCurrentTimestamp() + "):\n\n";
    const std::string explanationHeading = getText("here_is_my_explanation") + ":\n\n";

    if (isTranslatorFamily(role)) {
        if (failed(result)) {
            // No stale output next to the error.
            textviewAIText.get_buffer()->set_text("");
            textviewAIExplanation.get_buffer()->set_text(text);
            appendChatEntry(header + text);
        } else {
            textviewAIText.get_buffer()->set_text(text);
            textviewAIExplanation.get_buffer()->set_text(addition);
            appendChatEntry(header + getText("here_is_my") + getText(appCatalog.getOutputKind(role)) + ":\n\n" + text +
                            "\n\n" + explanationHeading + addition);
        }
    } else if (role == "teacher") {
        if (failed(result)) {
            textviewBlackboard.get_buffer()->set_text("");
            textviewTeacherExplanation.get_buffer()->set_text("");
            appendChatEntry(header + text);
        } else {
            textviewBlackboard.get_buffer()->set_text(text);
            textviewTeacherExplanation.get_buffer()->set_text(addition);
            appendChatEntry(header + getText("watch_blackboard") + ":\n\n" + text + "\n\n" + explanationHeading +
                            addition);
        }
    } else {
        // Programmer and custom role answer in the log only, failures alike.
        appendChatEntry(header + text);
    }
}
