#include "mainwindow/MainWindow.h"

#include "mainwindow/ChatTexts.h"
#include "text/Placeholders.h"
#include "text/RoleTraits.h"

#include <utility>
#include <vector>

namespace {

TextFeeder::Text shared(std::string text) {
    return TextFeeder::share(std::move(text));
}

std::string joined(const std::vector<TextFeeder::Text>& pieces) {
    std::size_t size = 0;
    for (const auto& piece : pieces) {
        size += piece->size();
    }
    std::string text;
    text.reserve(size);
    for (const auto& piece : pieces) {
        text += *piece;
    }
    return text;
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
        feeder.append(history, shared(joined(pieces)), std::move(lead));
        return;
    }
    for (const auto& piece : pieces) {
        feeder.append(history, piece, std::exchange(lead, std::string()));
    }
}

// The stored text of one element of a role that is not shown, made a text when nothing was stored.
Glib::ustring& storedText(std::map<std::string, std::any>& values, const std::string& name) {
    std::any& value = values[name];
    if (std::any_cast<Glib::ustring>(&value) == nullptr) {
        value = Glib::ustring();
    }
    return *std::any_cast<Glib::ustring>(&value);
}

} // namespace

void MainWindow::storeResultForRole(const std::string& role, const std::vector<ResultPane>& panes,
                                    const std::vector<TextFeeder::Text>& entry, const std::string& lead) {
    // The role's stored values are what it shows when it returns; the shown role's widgets stay as they are.
    auto& values = roleWidgetValues[role];
    for (const ResultPane& pane : panes) {
        storedText(values, pane.name) = *pane.text;
    }
    Glib::ustring& log = storedText(values, "scrolledwindowChatHistory");
    if (!log.empty()) {
        log += lead;
    }
    log += joined(entry);
}

void MainWindow::showCommunicationResult() {
    if (!communicationResult.unavailableModel.empty()) {
        // The worker's line is English; the window says it in the interface language.
        communicationResult.text =
            fillPlaceholders(getText("model_unavailable"),
                             {communicationResult.unavailableModel, getText("settings") + " → " + getText("ai_models"),
                              getText("choose_from_provider_list")});
    }
    // Routed by the role that asked, not the one shown now: its panes get the answer.
    const CommunicationCallbackData& result = communicationResult;
    switch (roleTraits(result.aiRole).answerPlace) {
    case AnswerPlace::Speech:
        showSpeechResult(result);
        break;
    case AnswerPlace::Picture:
        showImageResult(result);
        break;
    case AnswerPlace::OutputAndExplanation:
    case AnswerPlace::Blackboard:
    case AnswerPlace::LogOnly:
        showTextResult(result);
        break;
    }
}

void MainWindow::showSpeechResult(const CommunicationCallbackData& result) {
    speakerArea().setLastAudioFile(result.failed ? std::string() : result.filePath);
    const std::string body =
        result.failed ? result.text : replacePlaceholder(getText("audio_file_generated"), fileNameOf(result.filePath));
    // A speech entry always starts on its own paragraph, even in an empty log.
    const TextFeeder::Text entry = shared(makeValidUtf8("\n\nAI (" + getCurrentTimestamp() + "):\n\n" + body));
    if (result.aiRole == roleTraits(currentRole).role) {
        speakerArea().showReadButton();
        appendEntry(textFeeder, textviewChatHistory.get_buffer(), {entry}, std::string());
    } else {
        // Read appears from the file when the speaker returns.
        storeResultForRole(std::string(roleTraits(result.aiRole).id), {}, {entry}, std::string());
    }
    // The start button of the request comes back once its entry is in.
    textFeeder.then([this]() { updateActions(); });
}

void MainWindow::showImageResult(const CommunicationCallbackData& result) {
    const std::string header = "AI (" + getCurrentTimestamp() + "):\n\n";
    const bool available = !result.failed;
    // English, like the worker's message that follows it and the log's headers.
    // The line about a model no longer offered is whole as it is, in the interface language.
    const std::string failure =
        result.unavailableModel.empty() ? "Error generating image: " + result.text : result.text;
    std::string entry = header + (available ? getText("image_generated_successfully") : failure);
    // Options the model refused are named, so that a picture without them is no surprise.
    if (const std::string note =
            leftOutOptionsNote(result.leftOutOptions, [this](const std::string& key) { return getText(key); });
        available && !note.empty()) {
        entry += "\n" + note;
    }
    lastImageFilePath = available ? result.filePath : std::string();
    if (result.aiRole == roleTraits(currentRole).role) {
        appendChatEntry(entry);
        imageAvailable = available;
        buttonShowImage.set_visible(imageAvailable);
        updateImagePreview();
    } else {
        const std::string role(roleTraits(result.aiRole).id);
        storeResultForRole(role, {}, {shared(makeValidUtf8(entry))}, "\n\n");
        roleWidgetValues[role]["buttonShowImage"] = available;
    }
    textFeeder.then([this]() { updateActions(); });
}

void MainWindow::showTextResult(const CommunicationCallbackData& result) {
    const std::string role(roleTraits(result.aiRole).id);
    // Shared by the pane and the log.
    const TextFeeder::Text text = shared(makeValidUtf8(result.text));
    const TextFeeder::Text addition = shared(makeValidUtf8(result.addition));
    const TextFeeder::Text header = shared("AI (" + getCurrentTimestamp() + "):\n\n");
    const TextFeeder::Text explanationHeading = shared("\n\n" + getText("here_is_my_explanation") + ":\n\n");
    const TextFeeder::Text nothing = shared({});

    // Which output views get which text, and the log entry.
    std::vector<ResultPane> panes;
    std::vector<TextFeeder::Text> entry;
    const AnswerPlace place = roleTraits(role).answerPlace;
    if (result.isCut() && place != AnswerPlace::LogOnly) {
        // A broken stream keeps what arrived: in the panes, and in the log with the mark after the output.
        const bool blackboard = place == AnswerPlace::Blackboard;
        const auto partial = shared(makeValidUtf8(result.partialOutput));
        panes = {{blackboard ? "scrolledwindowBlackboard" : "scrolledwindowAIText",
                  blackboard ? &textviewBlackboard : &textviewAIText, partial},
                 {blackboard ? "scrolledwindowTeacherExplanation" : "scrolledwindowAIExplanation",
                  blackboard ? &textviewTeacherExplanation : &textviewAIExplanation, addition}};
        entry = {header, text};
        if (!addition->empty()) {
            entry.insert(entry.end(), {explanationHeading, addition});
        }
    } else if (place == AnswerPlace::OutputAndExplanation) {
        if (result.failed) {
            // No stale output next to the error.
            panes = {{"scrolledwindowAIText", &textviewAIText, nothing},
                     {"scrolledwindowAIExplanation", &textviewAIExplanation, text}};
            entry = {header, text};
        } else {
            panes = {{"scrolledwindowAIText", &textviewAIText, text},
                     {"scrolledwindowAIExplanation", &textviewAIExplanation, addition}};
            const auto heading = shared(getText("here_is_my") + getText(appCatalog.getOutputKind(role)) + ":\n\n");
            entry = {header, heading, text, explanationHeading, addition};
        }
    } else if (place == AnswerPlace::Blackboard) {
        if (result.failed) {
            panes = {{"scrolledwindowBlackboard", &textviewBlackboard, nothing},
                     {"scrolledwindowTeacherExplanation", &textviewTeacherExplanation, nothing}};
            entry = {header, text};
        } else {
            panes = {{"scrolledwindowBlackboard", &textviewBlackboard, text},
                     {"scrolledwindowTeacherExplanation", &textviewTeacherExplanation, addition}};
            const auto heading = shared(getText("watch_blackboard") + ":\n\n");
            entry = {header, heading, text, explanationHeading, addition};
        }
    } else {
        // Programmer and custom role answer in the log only, failures alike.
        entry = {header, text};
    }

    if (role == currentRole) {
        for (const ResultPane& pane : panes) {
            textFeeder.setText(pane.view->get_buffer(), pane.text);
        }
        appendEntry(textFeeder, textviewChatHistory.get_buffer(), entry);
    } else {
        storeResultForRole(role, panes, entry, "\n\n");
    }
    // Submit comes back once the answer is in: then the panes hold all of it.
    textFeeder.then([this]() { updateActions(); });
}
