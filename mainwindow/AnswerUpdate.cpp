#include "mainwindow/AnswerUpdate.h"

#include "communication/JsonBody.h"
#include "config/ConversationExport.h"
#include "mainwindow/ChatTexts.h"
#include "text/Placeholders.h"

#include <glibmm/datetime.h>

#include <utility>

namespace {

constexpr std::string_view cutMark = "(answer cut off: ";

// What a cut off answer had brought before its mark.
std::string beforeCutMark(const std::string& answer) {
    const std::size_t mark = answer.rfind(cutMark);
    if (mark == std::string::npos) {
        return answer;
    }
    return mark >= 2 ? answer.substr(0, mark - 2) : std::string();
}

std::string aiHeader(const std::string& isoTime) {
    return "AI (" + ConversationExport::readableTime(isoTime) + "):\n\n";
}

} // namespace

SharedText shareText(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

std::optional<AnswerPaneElements> answerPaneElements(AnswerPlace place) {
    switch (place) {
    case AnswerPlace::OutputAndExplanation:
        return AnswerPaneElements{FormElement::ScrolledwindowAIText, FormElement::ScrolledwindowAIExplanation};
    case AnswerPlace::Blackboard:
        return AnswerPaneElements{FormElement::ScrolledwindowBlackboard, FormElement::ScrolledwindowTeacherExplanation};
    case AnswerPlace::LogOnly:
    case AnswerPlace::Speech:
    case AnswerPlace::Picture:
        break;
    }
    return std::nullopt;
}

std::string AnswerUpdate::joinedEntry() const {
    std::size_t size = 0;
    for (const auto& piece : entry) {
        size += piece->size();
    }
    std::string text;
    text.reserve(size);
    for (const auto& piece : entry) {
        text += *piece;
    }
    return text;
}

std::string isoTimeNow() {
    return Glib::DateTime::create_now_local().format("%Y-%m-%dT%H:%M:%S%:z").raw();
}

std::string userEntryOf(const ConversationExchange& exchange) {
    return makeValidUtf8("User (" + ConversationExport::readableTime(exchange.time) + "):\n\n" +
                         userTextWithAttachments(exchange));
}

ConversationExchange finishedExchange(ConversationExchange started, const CommunicationCallbackData& result,
                                      int language, const AnswerWords& words) {
    ConversationExchange exchange = std::move(started);
    exchange.answerTime = isoTimeNow();
    exchange.language = language;
    exchange.outcome = result.isCut()  ? ExchangeOutcome::CutOff
                       : result.failed ? ExchangeOutcome::Failed
                                       : ExchangeOutcome::Answered;
    exchange.answer.clear();
    exchange.explanation.clear();
    exchange.outputFile.clear();
    switch (roleTraits(result.aiRole).answerPlace) {
    case AnswerPlace::Speech:
        exchange.answer = result.failed ? makeValidUtf8(result.text) : std::string();
        exchange.outputFile = result.failed ? std::string() : result.filePath;
        break;
    case AnswerPlace::Picture:
        if (result.failed) {
            // English, like the worker's message that follows it and the log's headers. The line about a model
            // no longer offered is whole as it is, in the interface language.
            exchange.answer = makeValidUtf8(result.unavailableModel.empty() && !result.wholeLine
                                                ? "Error generating image: " + result.text
                                                : result.text);
        } else {
            exchange.outputFile = result.filePath;
            // Options the model refused are named, so that a picture without them is no surprise.
            exchange.explanation = leftOutOptionsNote(result.leftOutOptions, words);
        }
        break;
    default:
        exchange.answer = makeValidUtf8(result.text);
        if (!result.failed || result.isCut()) {
            exchange.explanation = makeValidUtf8(result.addition);
        }
        break;
    }
    return exchange;
}

AnswerUpdate composeAnswer(AiRole role, const ConversationExchange& exchange, const AnswerWords& words) {
    const RoleTraits& traits = roleTraits(role);
    const auto panes = answerPaneElements(traits.answerPlace);
    AnswerUpdate update;
    // An answer the program was closed on has no time of its own: it stands under its question's.
    const std::string& answerTime = exchange.answerTime.empty() ? exchange.time : exchange.answerTime;
    const SharedText header = shareText(aiHeader(answerTime));
    const bool closed = exchange.closedWhileStreaming || exchange.outcome == ExchangeOutcome::Streaming;
    const std::string closedMark = std::string(cutMark) + "the program was closed)";

    if (exchange.outcome == ExchangeOutcome::Stopped) {
        // What a log-answering role had of the answer stays in the log with the note after it; the panes keep
        // what arrived.
        if (traits.answerPlace == AnswerPlace::LogOnly && !exchange.answer.empty()) {
            update.entry = {header, shareText(exchange.answer), shareText("\n\n" + words("request_stopped"))};
            update.answerPieces = {1};
        } else {
            update.entry = {header, shareText(words("request_stopped"))};
        }
        if (panes) {
            update.setsPanes = true;
            update.output = shareText(exchange.answer);
            update.addition = shareText(exchange.explanation);
        }
        return update;
    }
    if (traits.answerPlace == AnswerPlace::Speech) {
        const std::string body =
            closed ? closedMark
            : exchange.outcome == ExchangeOutcome::Answered
                ? replacePlaceholder(words("audio_file_generated"), fileNameOf(exchange.outputFile))
                : exchange.answer;
        // A speech entry always starts on its own paragraph, even in an empty log.
        update.entry = {shareText(makeValidUtf8("\n\n" + aiHeader(answerTime) + body))};
        update.lead.clear();
        return update;
    }
    if (traits.answerPlace == AnswerPlace::Picture) {
        std::string body = closed ? closedMark : exchange.answer;
        if (exchange.outcome == ExchangeOutcome::Answered) {
            body = words("image_generated_successfully");
            if (!exchange.explanation.empty()) {
                body += "\n" + exchange.explanation;
            }
        }
        update.entry = {header, shareText(makeValidUtf8(body))};
        return update;
    }

    // Shared by the pane and the log.
    const bool cut = exchange.outcome == ExchangeOutcome::CutOff || exchange.outcome == ExchangeOutcome::Streaming;
    const SharedText text =
        shareText(closed ? exchange.answer + (exchange.answer.empty() ? "" : "\n\n") + closedMark : exchange.answer);
    const SharedText addition = shareText(exchange.explanation);
    const SharedText explanationHeading = shareText("\n\n" + words("here_is_my_explanation") + ":\n\n");
    update.entry = {header, text};
    // A failure's message is the program's or the service's, not Markdown: it stays as it is.
    if (exchange.outcome != ExchangeOutcome::Failed) {
        update.answerPieces = {1};
    }
    if (!panes) {
        // Programmer and custom role answer in the log only, failures alike.
        return update;
    }
    update.setsPanes = true;
    if (cut) {
        // A broken stream keeps what arrived: in the panes, and in the log with the mark after the output.
        update.output = shareText(closed ? exchange.answer : beforeCutMark(exchange.answer));
        update.addition = addition;
        if (!addition->empty()) {
            update.entry.insert(update.entry.end(), {explanationHeading, addition});
            update.answerPieces.push_back(3);
        }
    } else if (exchange.outcome == ExchangeOutcome::Failed) {
        // No stale output next to the error; the translator's kind says it where the explanation goes.
        update.panesAnswer = false;
        update.output = shareText({});
        update.addition = traits.answerPlace == AnswerPlace::OutputAndExplanation ? text : shareText({});
    } else {
        update.output = text;
        update.addition = addition;
        // The teacher's kind of output is the blackboard, which the log names as such.
        const std::string heading = traits.answerPlace == AnswerPlace::OutputAndExplanation
                                        ? words("here_is_my") + words(std::string(traits.outputKind))
                                        : words("watch_blackboard");
        update.entry = {header, shareText(heading + ":\n\n"), text, explanationHeading, addition};
        update.answerPieces = {2, 4};
    }
    return update;
}
