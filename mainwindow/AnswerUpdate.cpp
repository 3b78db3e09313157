#include "mainwindow/AnswerUpdate.h"

#include "mainwindow/ChatTexts.h"
#include "text/Placeholders.h"

#include <utility>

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

AnswerUpdate composeTextAnswer(const CommunicationCallbackData& result, const AnswerWords& words) {
    const RoleTraits& role = roleTraits(result.aiRole);
    // Shared by the pane and the log.
    const SharedText text = shareText(makeValidUtf8(result.text));
    const SharedText addition = shareText(makeValidUtf8(result.addition));
    const SharedText header = shareText("AI (" + words.timestamp + "):\n\n");
    const SharedText explanationHeading = shareText("\n\n" + words.text("here_is_my_explanation") + ":\n\n");
    const SharedText nothing = shareText({});

    AnswerUpdate update;
    update.entry = {header, text};
    if (!answerPaneElements(role.answerPlace)) {
        // Programmer and custom role answer in the log only, failures alike.
        return update;
    }
    update.setsPanes = true;
    if (result.isCut()) {
        // A broken stream keeps what arrived: in the panes, and in the log with the mark after the output.
        update.output = shareText(makeValidUtf8(result.partialOutput));
        update.addition = addition;
        if (!addition->empty()) {
            update.entry.insert(update.entry.end(), {explanationHeading, addition});
        }
    } else if (result.failed) {
        // No stale output next to the error; the translator's kind says it where the explanation goes.
        update.output = nothing;
        update.addition = role.answerPlace == AnswerPlace::OutputAndExplanation ? text : nothing;
    } else {
        update.output = text;
        update.addition = addition;
        // The teacher's kind of output is the blackboard, which the log names as such.
        const std::string heading = role.answerPlace == AnswerPlace::OutputAndExplanation
                                        ? words.text("here_is_my") + words.text(std::string(role.outputKind))
                                        : words.text("watch_blackboard");
        update.entry = {header, shareText(heading + ":\n\n"), text, explanationHeading, addition};
    }
    return update;
}

AnswerUpdate composeSpeechAnswer(const CommunicationCallbackData& result, const AnswerWords& words) {
    const std::string body = result.failed
                                 ? result.text
                                 : replacePlaceholder(words.text("audio_file_generated"), fileNameOf(result.filePath));
    AnswerUpdate update;
    // A speech entry always starts on its own paragraph, even in an empty log.
    update.entry = {shareText(makeValidUtf8("\n\nAI (" + words.timestamp + "):\n\n" + body))};
    update.lead.clear();
    return update;
}

AnswerUpdate composeImageAnswer(const CommunicationCallbackData& result, const AnswerWords& words) {
    const bool available = !result.failed;
    // English, like the worker's message that follows it and the log's headers. The line about a model no longer
    // offered is whole as it is, in the interface language.
    const std::string failure =
        result.unavailableModel.empty() ? "Error generating image: " + result.text : result.text;
    std::string entry =
        "AI (" + words.timestamp + "):\n\n" + (available ? words.text("image_generated_successfully") : failure);
    // Options the model refused are named, so that a picture without them is no surprise.
    if (const std::string note = leftOutOptionsNote(result.leftOutOptions, words.text); available && !note.empty()) {
        entry += "\n" + note;
    }
    AnswerUpdate update;
    update.entry = {shareText(makeValidUtf8(entry))};
    return update;
}
