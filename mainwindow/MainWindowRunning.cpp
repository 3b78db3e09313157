/*
 * Shows a request while its answer is still coming, with a wait bar in place of the start button.
 * Arriving pieces are collected in the request itself, so an answer can go on while another role
 * is shown and be drawn when its role returns. Roles with panes get the pieces there;
 * log-answering roles get a live entry at the end of the log, whose place and length the request
 * remembers. That bookkeeping holds only if the text feeder has been finished before the log is
 * measured or changed.
 */
#include "mainwindow/MainWindow.h"

#include "mainwindow/ChatTexts.h"
#include "mainwindow/WidgetValues.h"
#include "text/RoleTraits.h"

namespace {

// Buffer offsets count characters, not bytes: "é" is two bytes but moves an offset by one.
int characterCount(const std::string& text) {
    return static_cast<int>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
}

void appendToView(Gtk::TextView& view, const std::string& text) {
    if (!text.empty()) {
        const auto buffer = view.get_buffer();
        buffer->insert(buffer->end(), makeValidUtf8(text));
    }
}

} // namespace

// Shows the wait bar that fits the role's model type and hides the other. The speaker's bar is
// hidden only if its area exists, so that other roles do not build it.
void MainWindow::updateRequestWaitBars() {
    const bool speech = roleTraits(currentRole).modelType == ModelType::Speech;
    RequestWaitBar& bar = getRequestWaitBar(speech);
    if (speech) {
        submitWaitBar.hideRequest();
    } else if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->waitBar.hideRequest();
    }
    Gtk::Button& start = speech ? speakerArea().buttonProcessTTS : buttonSubmit;
    if (const RunningRequests::Request* running = runningRequests.find(currentRole)) {
        bar.showRequest(running->modelName, running->started);
        start.set_visible(false);
        return;
    }
    bar.hideRequest();
    const auto config = roleConfigs.find(currentRole);
    // The button comes back only where the role's configuration lists it.
    start.set_visible(config != roleConfigs.end() &&
                      config->second.contains(speech ? "buttonProcessTTS" : "buttonSubmit"));
}

// Stops the request of the shown role and leaves a note in the log; returns false when nothing was
// running. The order matters: the feeder is emptied first, what has arrived is drawn while the
// request is still there, and only then is it stopped.
bool MainWindow::stopShownRequest() {
    RunningRequests::Request* request = runningRequests.find(currentRole);
    if (request == nullptr) {
        return false;
    }
    textFeeder.finish();
    // What a log-answering role has of the answer stays in the log with the note after it: where it stands, or
    // drawn again when it is no longer there (the log was cleared).
    const bool liveInLog = roleTraits(currentRole).answerPlace == AnswerPlace::LogOnly &&
                           (request->liveLogStart >= 0 || !request->partialOutput.empty());
    // Read before the stop, as the request is not to be used after it.
    const bool anyOutput = !request->partialOutput.empty();
    if (liveInLog) {
        drawLiveLog(*request);
    }
    runningRequests.stop(currentRole);
    const std::string note = getText("request_stopped");
    if (liveInLog) {
        // With no output yet, the live entry is just its header, which already ends in a blank
        // line, so the note follows directly.
        appendToView(textviewChatHistory, (anyOutput ? "\n\n" : "") + note);
    } else {
        appendChatEntry("AI (" + getCurrentTimestamp() + "):\n\n" + note);
    }
    updateRequestWaitBars();
    updateActions();
    return true;
}

// Adds a piece to the request with this role and id; when none is found, as after a stop, the
// piece is dropped.
void MainWindow::showPartialAnswer(const std::string& role, std::uint64_t id, const std::string& output,
                                   const std::string& addition) {
    RunningRequests::Request* request = runningRequests.find(role, id);
    if (request == nullptr) {
        return;
    }
    // Determined before the piece is added, since afterwards the two texts would no longer be
    // empty and the previous answer would stay in the panes.
    const bool first = request->partialOutput.empty() && request->partialAddition.empty();
    request->partialOutput += output;
    request->partialAddition += addition;
    if (role != currentRole) {
        // Kept with the request; drawn when the role is shown again.
        return;
    }
    textFeeder.finish();
    switch (roleTraits(role).answerPlace) {
    case AnswerPlace::OutputAndExplanation:
    case AnswerPlace::Blackboard: {
        const bool blackboard = roleTraits(role).answerPlace == AnswerPlace::Blackboard;
        Gtk::TextView& outputView = blackboard ? textviewBlackboard : textviewAIText;
        Gtk::TextView& additionView = blackboard ? textviewTeacherExplanation : textviewAIExplanation;
        if (first) {
            outputView.get_buffer()->set_text("");
            additionView.get_buffer()->set_text("");
        }
        appendToView(outputView, output);
        appendToView(additionView, addition);
        break;
    }
    case AnswerPlace::LogOnly:
        drawLiveLog(*request);
        break;
    case AnswerPlace::Speech:
    case AnswerPlace::Picture:
        break;
    }
}

// An entry begun at 120 with 45 characters is intact while the log has 165. A cleared log or text
// added behind the entry breaks the sum; a negative start means that no entry was drawn.
bool MainWindow::isLiveAnswerInLog(const RunningRequests::Request& request) {
    // Intact as drawn: the log ends with it.
    return request.liveLogStart >= 0 &&
           textviewChatHistory.get_buffer()->get_char_count() == request.liveLogStart + request.liveLogChars;
}

// Brings the live entry up to date with partialOutput, starting a new one when the log does not
// end with it.
void MainWindow::drawLiveLog(RunningRequests::Request& request) {
    const auto buffer = textviewChatHistory.get_buffer();
    if (!isLiveAnswerInLog(request)) {
        // Not in the log (yet, or any more): the live entry starts afresh at its end.
        request.liveLogStart = buffer->get_char_count();
        const std::string header =
            (request.liveLogStart > 0 ? "\n\n" : "") + std::string("AI (") + getCurrentTimestamp() + "):\n\n";
        buffer->insert(buffer->end(), header);
        request.liveLogChars = characterCount(header);
        // Back to 0, so that the new entry receives the whole output so far and not just the
        // latest piece.
        request.liveLogOutputBytes = 0;
    }
    // Only what came since the last drawing, so a long answer is not gone through again for every piece (the
    // pieces end on whole characters).
    if (request.partialOutput.size() > request.liveLogOutputBytes) {
        // With 500 bytes collected and 420 drawn, the last 80 are inserted.
        const std::string more = makeValidUtf8(request.partialOutput.substr(request.liveLogOutputBytes));
        buffer->insert(buffer->end(), more);
        request.liveLogChars += characterCount(more);
        // Counts bytes of partialOutput, because it is the offset for the next substr;
        // liveLogChars counts characters in the buffer.
        request.liveLogOutputBytes = request.partialOutput.size();
    }
}

// Takes the live entry out of the log, including the blank lines before its header, as
// liveLogStart was measured ahead of them. The counters are reset even if the entry was no longer
// intact, so a later drawing begins afresh.
void MainWindow::withdrawLiveAnswer() {
    RunningRequests::Request* request = runningRequests.find(currentRole);
    if (request == nullptr || request->liveLogStart < 0) {
        return;
    }
    textFeeder.finish();
    if (isLiveAnswerInLog(*request)) {
        const auto buffer = textviewChatHistory.get_buffer();
        buffer->erase(buffer->get_iter_at_offset(request->liveLogStart), buffer->end());
    }
    request->liveLogStart = -1;
    request->liveLogChars = 0;
    request->liveLogOutputBytes = 0;
}

// Draws a running request after its role's form has been filled again. Panes are replaced by the
// whole text collected so far, including pieces that came while another role was shown;
// drawLiveLog finds out by itself whether the log still ends with the entry.
void MainWindow::presentRunningRequest() {
    updateRequestWaitBars();
    RunningRequests::Request* request = runningRequests.find(currentRole);
    if (request == nullptr || (request->partialOutput.empty() && request->partialAddition.empty())) {
        return;
    }
    switch (roleTraits(currentRole).answerPlace) {
    case AnswerPlace::OutputAndExplanation:
        textviewAIText.get_buffer()->set_text(makeValidUtf8(request->partialOutput));
        textviewAIExplanation.get_buffer()->set_text(makeValidUtf8(request->partialAddition));
        break;
    case AnswerPlace::Blackboard:
        textviewBlackboard.get_buffer()->set_text(makeValidUtf8(request->partialOutput));
        textviewTeacherExplanation.get_buffer()->set_text(makeValidUtf8(request->partialAddition));
        break;
    case AnswerPlace::LogOnly:
        textFeeder.finish();
        drawLiveLog(*request);
        break;
    case AnswerPlace::Speech:
    case AnswerPlace::Picture:
        break;
    }
}

void MainWindow::updateImagePreview() {
    const bool shown =
        roleTraits(currentRole).role == AiRole::ImageGeneration && imageAvailable && !lastImageFilePath.empty();
    imagePreview.showFile(shown ? lastImageFilePath : std::string());
    // For other roles the preview is merely emptied; the panes' visibility stays as the role's
    // configuration set it.
    if (roleTraits(currentRole).role == AiRole::ImageGeneration) {
        for (Gtk::Widget* widget :
             std::initializer_list<Gtk::Widget*>{&panedLeft, &containerMainLeftUpper, &imagePreview}) {
            widget->set_visible(shown);
        }
        schedulePaneLayout();
    }
}
