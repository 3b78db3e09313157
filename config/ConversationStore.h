#pragma once

#include "config/ConversationRecord.h"
#include "config/ConversationStoreFile.h"
#include "config/ConversationWriter.h"
#include "config/SqliteStatement.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Each role's work kept on disk: its inputs, its current conversation and its past ones, in
// <folder>/conversations.sqlite3 (SQLite, write-ahead log).
//
// One thread (the window's) uses the object. Writes are queued to the store's writer thread and return at once;
// see ConversationWriter for what a failed write does (dropped, reported once, later writes still tried). Reads
// run on a connection of their own while the writer writes. A read sees the archiving, continuing and deleting
// posted before it (it waits for those, which are rare and quick); exchanges and inputs posted a moment before
// may not be in it yet, which no read depends on (the window holds them).
//
// When the opening says the store is not available, writes do nothing and reads find nothing.
class ConversationStore {
public:
    // $XDG_DATA_HOME/Parlavox: user data, not settings.
    static std::string defaultFolder();

    // Opens (or makes) the store in the folder; see opening() for what was found. onWriteFailure is called on the
    // writer thread, at most once per run of failures.
    explicit ConversationStore(const std::string& folder, ConversationWriter::FailureHandler onWriteFailure = {});
    // Writes everything posted, then closes.
    ~ConversationStore();
    ConversationStore(const ConversationStore&) = delete;
    ConversationStore& operator=(const ConversationStore&) = delete;

    // Whether the store could be used, and whether an unusable file was moved aside: the window says so once.
    const StoreOpening& opening() const { return openingResult; }

    // --- Reads (on the calling thread; throw SqliteError when the file cannot be read) ---

    // Every role, in the order of allRoleTraits(): its inputs and its current conversation.
    std::vector<StoredRole> loadAll();
    // One role's inputs and current conversation.
    StoredRole loadRole(AiRole role);
    // The role's past conversations, the most recently used first.
    std::vector<PastConversation> pastConversations(AiRole role);
    // The role's past conversations holding every one of the words (or words starting with them) in the user
    // texts, answers or explanations of their exchanges; letter case and accents do not matter. No words: every
    // past conversation. Words are split at spaces, so a run of Chinese text counts as one word.
    std::vector<PastConversation> search(AiRole role, const std::string& words);
    // One conversation with its exchanges, current or past; nullopt when there is none with that id.
    std::optional<Conversation> conversation(std::int64_t id);

    // The id of the role's current conversation as the window's writes have made it (0: none yet), known at once.
    std::int64_t currentConversationId(AiRole role) const { return currentConversation.at(role); }

    // --- Writes (queued; return at once) ---

    // Replaces what is kept of the role's inputs.
    void saveInputs(AiRole role, const RoleInputs& inputs);
    // Adds the exchange to the role's current conversation, starting one (with the exchange's time) when the role
    // has none; the returned id names the exchange in the calls below. The exchange's own id is ignored.
    std::int64_t addExchange(AiRole role, const ConversationExchange& exchange);
    // More of a streaming answer.
    void updateStreamingExchange(std::int64_t exchangeId, const std::string& answer, const std::string& explanation);
    // The exchange's end: its answer, explanation, outcome and output file as in `finished` (time and model stay).
    void finishExchange(std::int64_t exchangeId, const ConversationExchange& finished);
    // Clear: the role's current conversation becomes a past one; its next exchange starts a new one.
    void archiveCurrent(AiRole role);
    // The past conversation becomes the role's current one again (the current one, if any, becomes a past one).
    // Returns it, or nullopt (and nothing changes) when the role has no conversation with that id.
    std::optional<Conversation> continueConversation(AiRole role, std::int64_t id);
    // Removes the conversation for good; a role whose current conversation it was starts a new one.
    void deleteConversation(std::int64_t id);
    // Empties the store: every conversation and every role's inputs, and the file is compacted so that nothing
    // of them stays on disk.
    void deleteAll();

    // Waits until everything posted has been written (or has failed).
    void waitForWrites();
    // Writes posted and not yet done.
    std::uint64_t pendingWrites() const;

private:
    void post(ConversationWriter::Job job);
    void postStructural(ConversationWriter::Job job);
    void waitForStructuralWrites();
    std::vector<PastConversation> listConversations(AiRole role, const std::vector<std::string>& matches);

    StoreOpening openingResult;
    SqliteConnection reader;
    std::unique_ptr<ConversationWriter> writer;
    std::map<AiRole, std::int64_t> currentConversation; // 0: none yet
    std::int64_t nextConversationId = 1;
    std::int64_t nextExchangeId = 1;
    std::uint64_t lastStructuralTicket = 0;
};
