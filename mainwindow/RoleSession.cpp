/*
 * Keeps a role's conversation, log and answer panes in step as plain strings, without touching a
 * widget. A request goes through startExchange, then addPiece for the streamed pieces, then
 * finishExchange or stopExchange. The exchange marked Streaming at the back of the list links
 * these calls: pieces are added to it, and the ending replaces it. Restoring a conversation
 * replays its exchanges through the same composeAnswer step that a finished answer takes.
 */
#include "mainwindow/RoleSession.h"

#include <algorithm>

#include "communication/JsonBody.h"

#include <filesystem>

// The pointer leads into this session, so writing through it changes the pane's text. The callers
// below dereference it unchecked, which holds as long as answerPaneElements names only panes
// listed here.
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

std::string RoleSession::startExchange(ConversationExchange exchange) {
    live = LiveAnswer();
    live.running = true;
    exchange.outcome = ExchangeOutcome::Streaming;
    // Taken before the move below, which leaves the exchange's strings unspecified.
    const std::string entry = userEntryOf(exchange);
    exchanges.push_back(std::move(exchange));
    appendLog(entry);
    return entry;
}

void RoleSession::addPiece(AnswerPlace place, const std::string& outputPiece, const std::string& additionPiece,
                           const std::string& isoTime) {
    const auto panes = answerPaneElements(place);
    // The previous answer stays in the panes until the first piece arrives, so it can still be
    // read while the request waits.
    if (!live.started) {
        live.started = true;
        live.isoTime = isoTime;
        if (panes) {
            paneText(panes->upper)->clear();
            paneText(panes->lower)->clear();
        }
    }
    // Kept as the raw bytes, unlike the panes: stopExchange cleans the whole text at once from
    // here.
    live.output += outputPiece;
    live.addition += additionPiece;
    if (panes) {
        // The pieces end on whole characters.
        *paneText(panes->upper) += makeValidUtf8(outputPiece);
        *paneText(panes->lower) += makeValidUtf8(additionPiece);
    }
    // Only the piece: going through the whole answer again for every piece would grow with its square.
    if (!exchanges.empty() && exchanges.back().outcome == ExchangeOutcome::Streaming) {
        exchanges.back().answer += makeValidUtf8(outputPiece);
        exchanges.back().explanation += makeValidUtf8(additionPiece);
    }
}

AnswerUpdate RoleSession::finishExchange(AiRole role, const ConversationExchange& finished, const AnswerWords& words) {
    // The streamed text is gone from here on, so stopExchange reads it before calling in.
    live = LiveAnswer();
    // The exchange it ends, unless Clear started a new conversation meanwhile: then it opens that one.
    if (!exchanges.empty() && exchanges.back().outcome == ExchangeOutcome::Streaming) {
        exchanges.back() = finished;
    } else {
        exchanges.push_back(finished);
    }
    const AnswerUpdate update = composeAnswer(role, finished, words);
    if (const auto panes = answerPaneElements(roleTraits(role).answerPlace); panes && update.setsPanes) {
        *paneText(panes->upper) = *update.output;
        *paneText(panes->lower) = *update.addition;
    }
    appendLog(update);
    return update;
}

AnswerUpdate RoleSession::stopExchange(AiRole role, int language, const AnswerWords& words) {
    ConversationExchange stopped;
    // The copy keeps what the user sent; only the outcome, language, answer texts and time are set
    // anew below.
    if (!exchanges.empty() && exchanges.back().outcome == ExchangeOutcome::Streaming) {
        stopped = exchanges.back();
    }
    stopped.outcome = ExchangeOutcome::Stopped;
    stopped.language = language;
    stopped.answer = makeValidUtf8(live.output);
    stopped.explanation = makeValidUtf8(live.addition);
    // What a log-answering role had of the answer stays under the time its first piece came.
    stopped.answerTime =
        roleTraits(role).answerPlace == AnswerPlace::LogOnly && live.started ? live.isoTime : isoTimeNow();
    return finishExchange(role, stopped, words);
}

void RoleSession::clearConversation() {
    // A running exchange stays: its answer is still to come, and opens the new conversation.
    std::vector<ConversationExchange> running;
    if (!exchanges.empty() && exchanges.back().outcome == ExchangeOutcome::Streaming) {
        running.push_back(exchanges.back());
    }
    // At most the one streaming exchange survives, so later pieces and the ending still find it at
    // the back. The live text is left alone for the same reason.
    exchanges = std::move(running);
    log.clear();
    // These are byte offsets into the log, so they must go with it.
    logAnswers.clear();
}

void RoleSession::restore(AiRole role, const RoleInputs& inputs, const Conversation& conversation,
                          const std::function<AnswerWords(int language)>& wordsOf) {
    userText = inputs.userText;
    message = inputs.message;
    speakerInstruction = inputs.speakerInstruction;
    chatContext = inputs.chatContext;
    explanationShown = inputs.explanationShown;
    attachedFiles.clear();
    for (const AttachedFileRecord& file : inputs.attachedFiles) {
        attachedFiles.push_back({file.path, file.displayName});
    }
    // The model, the voice and the image options start from the settings, which keep them per type, list and
    // option as the user last chose them.
    lastPicture = inputs.lastPicturePath;
    // A picture deleted since it was stored keeps its path in lastPicture but counts as
    // unavailable, and inputs() then stores an empty path.
    pictureAvailable = !lastPicture.empty() && std::filesystem::exists(std::filesystem::path(lastPicture));
    lastAudioFile = inputs.lastAudioPath;
    restoreConversation(role, conversation, wordsOf);
}

void RoleSession::restoreConversation(AiRole role, const Conversation& conversation,
                                      const std::function<AnswerWords(int language)>& wordsOf) {
    exchanges.clear();
    log.clear();
    logAnswers.clear();
    live = LiveAnswer();
    // Each exchange is worded in its own stored language. Panes are overwritten as the loop goes,
    // so they end up with the last answer that sets them.
    for (const ConversationExchange& exchange : conversation.exchanges) {
        exchanges.push_back(exchange);
        appendLog(userEntryOf(exchange));
        const AnswerUpdate update = composeAnswer(role, exchange, wordsOf(exchange.language));
        if (const auto panes = answerPaneElements(roleTraits(role).answerPlace); panes && update.setsPanes) {
            *paneText(panes->upper) = *update.output;
            *paneText(panes->lower) = *update.addition;
        }
        appendLog(update);
    }
}

RoleInputs RoleSession::inputs(AiRole role) const {
    RoleInputs kept;
    kept.userText = userText;
    kept.message = message;
    kept.speakerInstruction = speakerInstruction;
    kept.chatContext = chatContext;
    // Stores the resolved choice: while explanationShown is unset, the role's first choice is
    // saved as a definite value.
    kept.explanationShown = showsExplanation(roleTraits(role));
    for (const SelectedFileInfo& file : attachedFiles) {
        kept.attachedFiles.push_back({file.fullPath, file.displayName});
    }
    kept.imageOptions = imageChoices;
    kept.model = model;
    kept.voice = voice;
    kept.lastPicturePath = pictureAvailable ? lastPicture : std::string();
    kept.lastAudioPath = lastAudioFile;
    return kept;
}

void RoleSession::appendLog(const std::string& entry, const std::string& lead) {
    if (!log.empty()) {
        log += lead;
    }
    log += entry;
}

void RoleSession::appendLog(const AnswerUpdate& update) {
    // Positions are worked out before the text is added, so the lead has to be counted in. With a
    // log of 10 bytes, a lead of 2 and pieces of 5 and 7 where only index 1 is an answer piece,
    // the stretch is 17 to 24. This needs joinedEntry to put the pieces together in order with
    // nothing between them.
    std::size_t at = log.size() + (log.empty() ? 0 : update.lead.size());
    for (std::size_t index = 0; index < update.entry.size(); ++index) {
        const std::size_t size = update.entry[index]->size();
        // An empty answer piece gets no stretch, as there would be nothing to format.
        if (size > 0 &&
            std::find(update.answerPieces.begin(), update.answerPieces.end(), index) != update.answerPieces.end()) {
            logAnswers.push_back({at, at + size});
        }
        at += size;
    }
    appendLog(update.joinedEntry(), update.lead);
}
