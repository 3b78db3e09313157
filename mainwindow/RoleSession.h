#pragma once

#include "config/ConversationRecord.h"
#include "mainwindow/AnswerUpdate.h"
#include "mainwindow/SelectedFileInfo.h"
#include "text/RoleTraits.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What a streamed answer has brought so far, while its request runs.
struct LiveAnswer {
    bool running = false;
    // Whether any piece came; its time heads the answer in the log of a role that answers there.
    bool started = false;
    std::string isoTime;
    std::string output;
    std::string addition;
};

// Where an answer's own words stand in the log, in bytes.
struct LogStretch {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// One role's work: what the user typed and chose, what the answers put in the panes and the log, and the files
// its requests made. A result updates it whether the role is shown or not; the window draws the shown role from
// it and reads the user's inputs back into it when the role is left.
struct RoleSession {
    // Inputs.
    std::string userText;
    std::string message;
    std::string speakerInstruction;
    bool chatContext = false;
    std::vector<SelectedFileInfo> attachedFiles;
    // The chosen model's display name, the voice and the image options as shown (option name → text); empty until
    // the role was left once.
    std::string model;
    std::string voice;
    std::map<std::string, std::string> imageChoices;
    bool choicesKept = false;

    // Answers.
    std::string output;
    std::string explanation;
    std::string blackboard;
    std::string teacherExplanation;
    std::string log;
    // The answers' stretches of the log, in order: the view draws them formatted.
    std::vector<LogStretch> logAnswers;
    // Whether the lower pane shows the explanation rather than the log; unset: the role's first choice.
    std::optional<bool> explanationShown;
    std::string lastPicture;
    bool pictureAvailable = false;
    std::string lastAudioFile;
    LiveAnswer live;
    // The current conversation; the log is drawn from it. While a request runs, its exchange is the last one.
    std::vector<ConversationExchange> exchanges;

    // The text of a pane the session holds (user text, message, the four answer panes, the log); null for any
    // other element.
    std::string* paneText(FormElement pane);
    const std::string* paneText(FormElement pane) const { return const_cast<RoleSession*>(this)->paneText(pane); }

    // A request starts: its exchange joins the conversation and its user entry the log (returned).
    std::string startExchange(ConversationExchange exchange);
    // A streamed piece: panes that show the answer as it comes start afresh with the first piece.
    void addPiece(AnswerPlace place, const std::string& output, const std::string& addition,
                  const std::string& isoTime);
    // The running exchange ends as `finished`: its panes and its log entry; the live answer is over.
    AnswerUpdate finishExchange(AiRole role, const ConversationExchange& finished, const AnswerWords& words);
    // Stopped by the user, now, in that language.
    AnswerUpdate stopExchange(AiRole role, int language, const AnswerWords& words);
    // Clear: a new conversation.
    void clearConversation();
    // The role's work as the store kept it: the inputs, and the conversation with its log and panes drawn again.
    void restore(AiRole role, const RoleInputs& inputs, const Conversation& conversation,
                 const std::function<AnswerWords(int language)>& wordsOf);
    // A kept conversation becomes the current one again: its log and panes drawn from it.
    void restoreConversation(AiRole role, const Conversation& conversation,
                             const std::function<AnswerWords(int language)>& wordsOf);
    // The inputs to keep.
    RoleInputs inputs(AiRole role) const;
    // Adds an entry to the log, after `lead` when the log is not empty.
    void appendLog(const std::string& entry, const std::string& lead = "\n\n");
    // Adds an answer's entry, noting where its answer stands.
    void appendLog(const AnswerUpdate& update);
    // Whether the lower pane shows the explanation, for a role of these traits.
    bool showsExplanation(const RoleTraits& traits) const {
        return explanationShown.value_or(traits.explanationShownFirst);
    }
};

// One session per role, in the roles' stored order.
class RoleSessions {
public:
    RoleSession& operator[](AiRole role) { return sessions[static_cast<std::size_t>(role)]; }
    const RoleSession& operator[](AiRole role) const { return sessions[static_cast<std::size_t>(role)]; }

private:
    std::array<RoleSession, 8> sessions;
};
