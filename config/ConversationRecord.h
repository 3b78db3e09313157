#pragma once

#include "text/RoleTraits.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the conversation store keeps of each role's work. Plain values: the window fills them and reads them back;
// the store keys roles by their string id in the file. No API key ever belongs here.

// How an exchange ended. Streaming: the answer is still arriving (only ever seen while the program runs; an
// exchange found streaming when the store opens was cut off by the program closing).
enum class ExchangeOutcome { Answered, Failed, Stopped, CutOff, Streaming };

// "answered", "failed", "stopped", "cut_off", "streaming": the stored id.
std::string_view exchangeOutcomeId(ExchangeOutcome outcome);
// The outcome of a stored id; nullopt for an id this version does not know.
std::optional<ExchangeOutcome> exchangeOutcomeFromId(std::string_view id);

// A picture, document or file that went with a request, by the name the user saw. Only the name is kept: later
// requests carry the text of the conversation, not the files again.
struct ExchangeAttachment {
    enum class Kind { Picture, Document, File };
    Kind kind = Kind::File;
    std::string name;

    bool operator==(const ExchangeAttachment&) const = default;
};

// "picture", "document", "file": the stored id and the word of the chat history's lines.
std::string_view attachmentKindId(ExchangeAttachment::Kind kind);
// File for an id this version does not know.
ExchangeAttachment::Kind attachmentKindFromId(std::string_view id);
// One line per attachment, "[picture: screenshot.png]", joined by line breaks; "" for none.
std::string attachmentLines(const std::vector<ExchangeAttachment>& attachments);

// One request and its answer.
struct ConversationExchange {
    std::int64_t id = 0;     // given by the store
    std::string time;        // ISO 8601 with offset, e.g. 2026-03-07T14:05:09+01:00
    std::string model;       // the model's display name
    std::string userText;    // what was sent
    std::string answer;      // as the model wrote it
    std::string explanation; // the explanation pane's part of the answer
    ExchangeOutcome outcome = ExchangeOutcome::Answered;
    bool closedWhileStreaming = false;           // cut off because the program was closed while the answer arrived
    std::string outputFile;                      // the picture or audio file it made, or ""
    std::string answerTime;                      // when the answer came (or stopped), ISO 8601; "" while it streams
    int language = 0;                            // the interface language the answer was headed in, by position
    std::vector<ExchangeAttachment> attachments; // in the order they were attached

    bool operator==(const ConversationExchange&) const = default;
};

// The user's text followed by a blank line and the attachment lines (either alone when the other is empty): what
// the chat history shows of the user's side and what an export lists.
std::string userTextWithAttachments(const ConversationExchange& exchange);

struct Conversation {
    std::int64_t id = 0; // 0: the role has no conversation yet
    AiRole role = AiRole::CustomRole;
    std::string started; // the time of its first exchange
    std::vector<ConversationExchange> exchanges;

    bool operator==(const Conversation&) const = default;
};

struct AttachedFileRecord {
    std::string path;
    std::string displayName;

    bool operator==(const AttachedFileRecord&) const = default;
};

// What the user has set up in a role's form.
struct RoleInputs {
    std::string userText;
    std::string message;
    std::string translationLanguage;
    bool chatContext = false;
    bool explanationShown = false;
    std::vector<AttachedFileRecord> attachedFiles;   // in the order shown
    std::map<std::string, std::string> imageOptions; // option name -> chosen text
    std::string model;
    std::string voice;
    std::string lastPicturePath;
    std::string lastAudioPath;
    std::string speakerInstruction;

    bool operator==(const RoleInputs&) const = default;
};

// A role as the store gives it back at start.
struct StoredRole {
    AiRole role = AiRole::CustomRole;
    bool hasInputs = false; // false: never saved; inputs holds the defaults
    RoleInputs inputs;
    Conversation current; // id 0 when the role has none
};

// A past conversation as the history list shows it.
struct PastConversation {
    std::int64_t id = 0;
    AiRole role = AiRole::CustomRole;
    std::string started;   // ISO 8601, as stored
    std::string lastTime;  // the time of its last exchange
    std::string model;     // of its last exchange
    std::string firstLine; // of the first exchange's user text (of its answer when that is empty), at most 200 bytes
    int exchangeCount = 0;
};
