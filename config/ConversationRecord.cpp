/*
 * Maps outcomes and attachment kinds to the ids stored in the conversation file and back, and
 * builds the text lines that stand for attachments. Each mapping is one table searched in both
 * directions, so an enumerator and its id are written down once. Ids already stored must keep
 * their spelling, or old rows are no longer recognised.
 */
#include "config/ConversationRecord.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<ExchangeOutcome, std::string_view>, 5> outcomeIds = {{
    {ExchangeOutcome::Answered, "answered"},
    {ExchangeOutcome::Failed, "failed"},
    {ExchangeOutcome::Stopped, "stopped"},
    {ExchangeOutcome::CutOff, "cut_off"},
    {ExchangeOutcome::Streaming, "streaming"},
}};

constexpr std::array<std::pair<ExchangeAttachment::Kind, std::string_view>, 3> kindIds = {{
    {ExchangeAttachment::Kind::Picture, "picture"},
    {ExchangeAttachment::Kind::Document, "document"},
    {ExchangeAttachment::Kind::File, "file"},
}};

} // namespace

std::string_view exchangeOutcomeId(ExchangeOutcome outcome) {
    for (const auto& [known, id] : outcomeIds) {
        if (known == outcome) {
            return id;
        }
    }
    return "failed";
}

std::optional<ExchangeOutcome> exchangeOutcomeFromId(std::string_view id) {
    for (const auto& [outcome, known] : outcomeIds) {
        if (known == id) {
            return outcome;
        }
    }
    // No fallback here: the caller decides what an unknown id means, and the store reads it as
    // Failed.
    return std::nullopt;
}

std::string_view attachmentKindId(ExchangeAttachment::Kind kind) {
    for (const auto& [known, id] : kindIds) {
        if (known == kind) {
            return id;
        }
    }
    return "file";
}

ExchangeAttachment::Kind attachmentKindFromId(std::string_view id) {
    for (const auto& [kind, known] : kindIds) {
        if (known == id) {
            return kind;
        }
    }
    return ExchangeAttachment::Kind::File;
}

std::string attachmentLines(const std::vector<ExchangeAttachment>& attachments) {
    std::string lines;
    for (const ExchangeAttachment& attachment : attachments) {
        // The break goes before each line but the first, so the text has none at its end.
        if (!lines.empty()) {
            lines += '\n';
        }
        lines.append("[").append(attachmentKindId(attachment.kind)).append(": ").append(attachment.name).append("]");
    }
    return lines;
}

std::string userTextWithAttachments(const ConversationExchange& exchange) {
    const std::string lines = attachmentLines(exchange.attachments);
    if (lines.empty() || exchange.userText.empty()) {
        // At least one of the two is empty, so joining them gives the other alone, without the
        // blank line.
        return exchange.userText + lines;
    }
    return exchange.userText + "\n\n" + lines;
}
