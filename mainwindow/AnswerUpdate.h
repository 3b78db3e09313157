#pragma once

#include "communication/CommunicationData.h"
#include "mainwindow/FormElement.h"
#include "text/RoleTraits.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A text shared by the panes, the log and a role's session, so a long answer is not copied for each of them.
using SharedText = std::shared_ptr<const std::string>;
SharedText shareText(std::string text);

// The two panes a role's answer goes to: the upper one (output or blackboard) and the lower one (explanation or
// the teacher's explanation). None for roles that answer in the log alone, or with a file.
struct AnswerPaneElements {
    FormElement upper;
    FormElement lower;
};
std::optional<AnswerPaneElements> answerPaneElements(AnswerPlace place);

// The interface's words a finished answer is written with, and the time it is stamped with.
struct AnswerWords {
    std::string timestamp;
    // The interface text of a key, in the window's language.
    std::function<std::string(const std::string&)> text;
};

// What one finished request changes: the role's two answer panes (when it has them and the answer sets them) and
// the entry it adds to the log, after `lead` when the log is not empty. No GTK: the session takes it as it is,
// and the panes draw the same.
struct AnswerUpdate {
    bool setsPanes = false;
    SharedText output;   // the upper pane: output or blackboard
    SharedText addition; // the lower pane: explanation or the teacher's explanation
    std::vector<SharedText> entry;
    std::string lead = "\n\n";

    // The log entry as one text.
    std::string joinedEntry() const;
};

// The update of a text role's result (text is the answer, or the failure's line), routed by the role's place.
AnswerUpdate composeTextAnswer(const CommunicationCallbackData& result, const AnswerWords& words);
// A speech result: its log line (the file made, or the failure).
AnswerUpdate composeSpeechAnswer(const CommunicationCallbackData& result, const AnswerWords& words);
// An image result: its log line, with the options the model left out.
AnswerUpdate composeImageAnswer(const CommunicationCallbackData& result, const AnswerWords& words);
