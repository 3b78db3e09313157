#pragma once

#include "config/ConversationRecord.h"

#include <functional>
#include <string>

// A conversation written out for the user to keep: Markdown (a header per exchange with its time and model, the
// answers exactly as the model wrote them, the names of what was attached after the user's text) or plain text.
// Failed, stopped and cut-off exchanges are marked.
class ConversationExport {
public:
    enum class Format { Markdown, PlainText };

    // Interface texts by key (AppTexts::getText in the interface language).
    using TextLookup = std::function<std::string(const std::string&)>;

    static std::string write(const Conversation& conversation, Format format, const TextLookup& text);

    // <role id>-<date the conversation started>.md (or .txt), e.g. translator-2026-03-07.md; a conversation
    // with no readable start gets the date of `now` (ISO 8601).
    static std::string defaultFileName(const Conversation& conversation, Format format, const std::string& now);

    // An ISO 8601 time as the history shows it ("2026-03-07 14:05:09 +01:00"); any other text as it is.
    static std::string readableTime(const std::string& isoTime);
};
