#pragma once

#include "communication/CommunicationData.h"
#include "config/ConversationRecord.h"
#include "mainwindow/FormElement.h"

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

// The interface texts an answer is headed with, in the language it was answered in.
using AnswerWords = std::function<std::string(const std::string& key)>;

// What one exchange's answer changes: the role's two answer panes (when it has them and the answer sets them) and
// the entry it adds to the log, after `lead` when the log is not empty. No GTK: the session takes it as it is,
// and the panes draw the same. Drawn from the exchange alone, so a conversation read back from the store shows
// what it showed when it was answered.
struct AnswerUpdate {
    bool setsPanes = false;
    SharedText output;   // the upper pane: output or blackboard
    SharedText addition; // the lower pane: explanation or the teacher's explanation
    std::vector<SharedText> entry;
    // Which pieces of the entry are the answer's own words (drawn as Markdown); the rest is the log's frame.
    std::vector<std::size_t> answerPieces;
    // Whether the panes hold an answer (drawn as Markdown) rather than a failure's message.
    bool panesAnswer = true;
    std::string lead = "\n\n";

    // The log entry as one text.
    std::string joinedEntry() const;
};

// The local time now, ISO 8601 with its offset.
std::string isoTimeNow();
// The user's entry of an exchange in the log. The log's headers stay English in every language, as the log goes
// back to the model as the conversation's context; so do the lines that name what was attached ("[picture: a.png]"),
// which is all of an attachment that the context carries.
std::string userEntryOf(const ConversationExchange& exchange);
// The exchange a result ends: its outcome, answer, explanation and file, answered now in that language.
ConversationExchange finishedExchange(ConversationExchange started, const CommunicationCallbackData& result,
                                      int language, const AnswerWords& words);
// What an ended exchange (answered, failed, cut off or stopped) of the role puts into the panes and the log.
AnswerUpdate composeAnswer(AiRole role, const ConversationExchange& exchange, const AnswerWords& words);
