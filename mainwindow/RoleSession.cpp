#include "mainwindow/RoleSession.h"

#include "communication/JsonBody.h"

std::string* RoleSession::paneText(FormElement pane) {
    switch (pane) {
    case FormElement::ScrolledwindowUserText:
        return &userText;
    case FormElement::ScrolledwindowUserMessage:
        return &message;
    case FormElement::ScrolledwindowSpeakerInstruction:
        return &speakerInstruction;
    case FormElement::ScrolledwindowAIText:
        return &output;
    case FormElement::ScrolledwindowAIExplanation:
        return &explanation;
    case FormElement::ScrolledwindowBlackboard:
        return &blackboard;
    case FormElement::ScrolledwindowTeacherExplanation:
        return &teacherExplanation;
    case FormElement::ScrolledwindowChatHistory:
        return &log;
    default:
        return nullptr;
    }
}

void RoleSession::startAnswer() {
    live = LiveAnswer();
    live.running = true;
}

void RoleSession::addPiece(AnswerPlace place, const std::string& outputPiece, const std::string& additionPiece,
                           const std::string& timestamp) {
    const auto panes = answerPaneElements(place);
    if (!live.started) {
        live.started = true;
        live.timestamp = timestamp;
        if (panes) {
            paneText(panes->upper)->clear();
            paneText(panes->lower)->clear();
        }
    }
    live.output += outputPiece;
    live.addition += additionPiece;
    if (panes) {
        // The pieces end on whole characters.
        *paneText(panes->upper) += makeValidUtf8(outputPiece);
        *paneText(panes->lower) += makeValidUtf8(additionPiece);
    }
}

void RoleSession::finishAnswer(AnswerPlace place, const AnswerUpdate& update) {
    live = LiveAnswer();
    if (const auto panes = answerPaneElements(place); panes && update.setsPanes) {
        *paneText(panes->upper) = *update.output;
        *paneText(panes->lower) = *update.addition;
    }
    appendLog(update.joinedEntry(), update.lead);
}

std::string RoleSession::stopAnswer(AnswerPlace place, const std::string& note, const std::string& timestamp) {
    std::string added;
    if (place == AnswerPlace::LogOnly && live.started) {
        // What the answer brought stays, under the time its first piece came.
        const std::string output = makeValidUtf8(live.output);
        added = "AI (" + live.timestamp + "):\n\n" + output + (output.empty() ? "" : "\n\n") + note;
    } else {
        added = "AI (" + timestamp + "):\n\n" + note;
    }
    live = LiveAnswer();
    std::string gained = log.empty() ? std::string() : std::string("\n\n");
    appendLog(added);
    return gained + added;
}

void RoleSession::appendLog(const std::string& entry, const std::string& lead) {
    if (!log.empty()) {
        log += lead;
    }
    log += entry;
}
