#include "mainwindow/MainWindow.h"

#include "mainwindow/ChatTexts.h"

#include <utility>
#include <vector>

namespace {

bool failed(const CommunicationCallbackData& result) {
    return result.addition == "error";
}

bool isTranslatorFamily(const std::string& role) {
    return role == "translator" || role == "writing_helper" || role == "writer";
}

TextFeeder::Text shared(std::string text) {
    return TextFeeder::share(std::move(text));
}

// Adds one entry to the log, after "\n\n" when the log is not empty then (unless another lead is given). A long
// answer is passed on as its own piece, so it is neither copied again nor written in one go.
void appendEntry(TextFeeder& feeder, const Glib::RefPtr<Gtk::TextBuffer>& history,
                 const std::vector<TextFeeder::Text>& pieces, std::string lead = "\n\n") {
    std::size_t size = 0;
    for (const auto& piece : pieces) {
        size += piece->size();
    }
    if (size <= TextFeeder::sliceBytes) {
        std::string entry;
        entry.reserve(size);
        for (const auto& piece : pieces) {
            entry += *piece;
        }
        feeder.append(history, shared(std::move(entry)), std::move(lead));
        return;
    }
    for (const auto& piece : pieces) {
        feeder.append(history, piece, std::exchange(lead, std::string()));
    }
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
    lastAudioFilePath = failed(result) ? std::string() : result.filePath;
    const bool playable = lastAudioFileExists();
    buttonPlayAudio.set_visible(playable);
    buttonPlayAudio.set_sensitive(playable);

    const std::string body =
        failed(result) ? result.text : replacePlaceholder(getText("audio_file_generated"), fileNameOf(result.filePath));
    // A speech entry always starts on its own paragraph, even in an empty log.
    appendEntry(textFeeder, textviewChatHistory.get_buffer(),
                {shared(makeValidUtf8("\n\nAI (" + getCurrentTimestamp() + "):\n\n" + body))}, std::string());
    // The start button of the request comes back once its entry is in; while it is on screen, only with the
    // input it needs.
    textFeeder.then([this]() {
        if (currentRole == "speaker") {
            updateSubmitSensitivity();
        } else {
            buttonProcessTTS.set_sensitive(true);
        }
    });
}

void MainWindow::showImageResult(const CommunicationCallbackData& result) {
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
    textFeeder.then([this]() { giveSubmitBack(); });
}

void MainWindow::showTextResult(const CommunicationCallbackData& result) {
    const std::string& role = result.aiRole;
    // Shared by the pane and the log.
    const TextFeeder::Text text = shared(makeValidUtf8(result.text));
    const TextFeeder::Text addition = shared(makeValidUtf8(result.addition));
    const TextFeeder::Text header = shared("AI (" + getCurrentTimestamp() + "):\n\n");
    const TextFeeder::Text explanationHeading = shared("\n\n" + getText("here_is_my_explanation") + ":\n\n");
    const TextFeeder::Text nothing = shared({});
    const auto history = textviewChatHistory.get_buffer();

    if (isTranslatorFamily(role)) {
        if (failed(result)) {
            // No stale output next to the error.
            textFeeder.setText(textviewAIText.get_buffer(), nothing);
            textFeeder.setText(textviewAIExplanation.get_buffer(), text);
            appendEntry(textFeeder, history, {header, text});
        } else {
            textFeeder.setText(textviewAIText.get_buffer(), text);
            textFeeder.setText(textviewAIExplanation.get_buffer(), addition);
            const auto heading = shared(getText("here_is_my") + getText(appCatalog.getOutputKind(role)) + ":\n\n");
            appendEntry(textFeeder, history, {header, heading, text, explanationHeading, addition});
        }
    } else if (role == "teacher") {
        if (failed(result)) {
            textFeeder.setText(textviewBlackboard.get_buffer(), nothing);
            textFeeder.setText(textviewTeacherExplanation.get_buffer(), nothing);
            appendEntry(textFeeder, history, {header, text});
        } else {
            textFeeder.setText(textviewBlackboard.get_buffer(), text);
            textFeeder.setText(textviewTeacherExplanation.get_buffer(), addition);
            const auto heading = shared(getText("watch_blackboard") + ":\n\n");
            appendEntry(textFeeder, history, {header, heading, text, explanationHeading, addition});
        }
    } else {
        // Programmer and custom role answer in the log only, failures alike.
        appendEntry(textFeeder, history, {header, text});
    }
    // Submit comes back once the answer is in: then the panes hold all of it.
    textFeeder.then([this]() { giveSubmitBack(); });
}
