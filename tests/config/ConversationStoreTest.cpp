// The conversation store without a window: every field comes back after reopening, an answer that was streaming
// when the program was killed comes back cut off, past conversations are found, continued and deleted, reads run
// while the writer writes, and a failed write is reported once while later ones are stored.
#include "config/ConversationStore.h"
#include "support/TempFolderTest.h"
#include "tests/config/RawSqlite.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace parlavox_test;

namespace {

using Store = TempFolderTest;

// The main database file inside the test's folder. Tests also append "-wal" to this path to reach
// SQLite's write-ahead log.
std::string storePath(const std::string& folder) {
    return folder + "/conversations.sqlite3";
}

// Masks off the file type bits, so a folder and a regular file both compare as plain octal values
// such as 0700.
int permissionsOf(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

// Fills only the fields that most tests vary. The id is left alone because the store hands it out:
// tests take it from addExchange() or from what they load.
ConversationExchange exchange(const std::string& time, const std::string& userText, const std::string& answer,
                              ExchangeOutcome outcome = ExchangeOutcome::Answered) {
    ConversationExchange made;
    made.time = time;
    made.model = "GPT-4o";
    made.userText = userText;
    made.answer = answer;
    made.outcome = outcome;
    return made;
}

// What is saved for one role and expected back. The same object serves as input and as
// expectation, so a case is written only once.
struct RoleCase {
    AiRole role;
    RoleInputs inputs;
    std::vector<ConversationExchange> exchanges;
};

TEST_F(Store, EveryFieldComesBackAfterReopening) {
    using Kind = ExchangeAttachment::Kind;
    const std::vector<ExchangeAttachment> screenshot = {{Kind::Picture, "zrzut ekranu.png"}};
    const std::vector<ExchangeAttachment> sources = {{Kind::File, "a.cpp"}, {Kind::Document, "contract.pdf"}};
    const std::vector<ExchangeAttachment> none;
    // Each role fills a different mix of fields, so a value stored under the wrong column or the
    // wrong role shows up as a mismatch. The times carry different UTC offsets and must come back
    // as the same text, not converted to one zone. The leading 0 in each exchange is a placeholder
    // id.
    const std::vector<RoleCase> cases = {
        {AiRole::Translator,
         {"Zażółć gęślą jaźń\n\nsecond line", "", "English", true, true, {}, {}, "GPT-4o", "", "", "", ""},
         {{0, "2026-03-07T14:05:09+01:00", "GPT-4o", "Zażółć", "Stir", "Polish pangram", ExchangeOutcome::Answered,
           false, "", "2026-03-07T14:05:12+01:00", 2, screenshot},
          {0, "2026-03-07T14:06:00+01:00", "GPT-4o", "x", "", "", ExchangeOutcome::Failed, false, "", "", 0, {}}}},
        {AiRole::Programmer,
         {"",
          "Review these",
          "",
          false,
          false,
          {{"/home/u/a b.cpp", "a b.cpp"}, {"/home/u/中文.h", "中文.h"}, {"/gone/c.txt", "c.txt"}},
          {},
          "Claude Sonnet 4.5",
          "",
          "",
          "",
          ""},
         {{0, "2026-03-08T08:00:00Z", "Claude Sonnet 4.5", "Review", "```cpp\nint x;\n```\n", "",
           ExchangeOutcome::Stopped, false, "", "", 0, sources},
          {0, "2026-03-08T08:01:00Z", "Claude Sonnet 4.5", "Again", "half", "", ExchangeOutcome::CutOff, true, "", "",
           0, none}}},
        {AiRole::Speaker,
         {"Read me",
          "",
          "",
          false,
          false,
          {},
          {},
          "gpt-4o-mini-tts",
          "coral",
          "",
          "/home/u/Music/speech.mp3",
          "Slowly, warmly"},
         {{0, "2026-03-09T20:00:00-05:00", "gpt-4o-mini-tts", "Read me", "", "", ExchangeOutcome::Answered, false,
           "/home/u/Music/speech.mp3", "", 0, none}}},
        {AiRole::ImageGeneration,
         {"",
          "A red fox",
          "",
          false,
          true,
          {},
          {{"quality", "high"}, {"size", "1024x1024"}},
          "gpt-image-1",
          "",
          "/home/u/Pictures/fox.png",
          "",
          ""},
         {{0, "2026-03-10T12:00:00+08:00", "gpt-image-1", "A red fox", "", "", ExchangeOutcome::Answered, false,
           "/home/u/Pictures/fox.png", "", 0, screenshot}}},
    };
    {
        // This store lives only inside the block. Nothing calls waitForWrites() here, so the test
        // also relies on the destructor finishing the queued writes before the files are checked
        // and reopened.
        ConversationStore store(folder);
        ASSERT_TRUE(store.opening().available) << store.opening().reason;
        for (const RoleCase& role : cases) {
            store.saveInputs(role.role, role.inputs);
            for (const ConversationExchange& made : role.exchanges) {
                // Nothing archives between these calls, so all exchanges of one role must end up
                // in a single conversation.
                store.addExchange(role.role, made);
            }
        }
        // A second save replaces the first, files and options included.
        RoleInputs changed = cases[1].inputs;
        // Drops "/gone/c.txt", so the last save has two files where the one before had three. A
        // save that only added or overwrote rows would leave the third behind. In the same way,
        // the two options from cases[3] must vanish, because cases[1] has none.
        changed.attachedFiles.pop_back();
        store.saveInputs(AiRole::Writer, cases[3].inputs);
        store.saveInputs(AiRole::Writer, cases[1].inputs);
        store.saveInputs(AiRole::Writer, changed);
    }
    // Only the owner may enter the folder or read the file, since the conversations are private
    // text.
    EXPECT_EQ(permissionsOf(folder), 0700);
    EXPECT_EQ(permissionsOf(storePath(folder)), 0600);

    ConversationStore store(folder);
    EXPECT_EQ(store.opening().movedAsidePath, "");
    const std::vector<StoredRole> roles = store.loadAll();
    // There is one entry for each known role, used or not, and its index is the enum's number. The
    // fatal check on the size guards the indexing below.
    ASSERT_EQ(roles.size(), allRoleTraits().size());
    for (const RoleCase& role : cases) {
        SCOPED_TRACE(std::string(roleTraits(role.role).id));
        const StoredRole& stored = roles[static_cast<int>(role.role)];
        EXPECT_TRUE(stored.hasInputs);
        EXPECT_EQ(stored.inputs, role.inputs);
        EXPECT_EQ(stored.current.role, role.role);
        // A conversation starts at the time of its first exchange, not at the time it was written
        // to disk.
        EXPECT_EQ(stored.current.started, role.exchanges.front().time);
        ASSERT_EQ(stored.current.exchanges.size(), role.exchanges.size());
        for (std::size_t i = 0; i < role.exchanges.size(); ++i) {
            ConversationExchange expected = role.exchanges[i];
            // The store chose the id, so it is copied from the loaded exchange before the two are
            // compared.
            expected.id = stored.current.exchanges[i].id;
            EXPECT_EQ(stored.current.exchanges[i], expected) << i;
        }
    }
    RoleInputs changed = cases[1].inputs;
    changed.attachedFiles.pop_back();
    EXPECT_EQ(roles[static_cast<int>(AiRole::Writer)].inputs, changed);
    // Nothing was saved for Teacher. Its entry still exists, with no inputs and the id 0, which
    // stands for no conversation.
    EXPECT_FALSE(roles[static_cast<int>(AiRole::Teacher)].hasInputs);
    EXPECT_EQ(roles[static_cast<int>(AiRole::Teacher)].current.id, 0);
}

// Run in a child process that is killed without closing anything, as `kill -9` would.
template <typename Work> void runThenKill(Work work) {
    // Only the calling thread survives a fork, so the work must create its own store in the child.
    // A store made earlier by the parent would have no running writer thread there.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        work();
        // SIGKILL cannot be caught, so no destructor or exit handler gets a chance to tidy the
        // database.
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    // Waiting also guarantees that the child is gone before the parent opens the same files.
    waitpid(child, &status, 0);
    // The signal is checked because a child that crashed or exited early would prove nothing. A
    // fatal assertion here returns only from this helper, and the calling test goes on.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(Store, AnAnswerStreamingWhenTheProgramIsKilledComesBackCutOff) {
    runThenKill([&] {
        ConversationStore store(folder);
        store.addExchange(AiRole::Writer,
                          exchange("2026-03-07T14:00:00Z", "Write a poem", "Done", ExchangeOutcome::Answered));
        const std::int64_t id = store.addExchange(
            AiRole::Writer, exchange("2026-03-07T14:01:00Z", "Another", "", ExchangeOutcome::Streaming));
        // Each update carries the whole answer so far, not a piece to append: the second call
        // replaces "Roses are" with the longer text.
        store.updateStreamingExchange(id, "Roses are", "");
        store.updateStreamingExchange(id, "Roses are red,\nviolets", "meter: trochaic");
        // Writes are queued for another thread. Without this wait the kill could come before they
        // reach the file, and the test would depend on timing.
        store.waitForWrites();
    });
    // Loading through a new store must turn the exchange left as Streaming into CutOff and mark
    // it, while the answered one before it stays as it was.
    ConversationStore store(folder);
    const Conversation current = store.loadAll()[static_cast<int>(AiRole::Writer)].current;
    ASSERT_EQ(current.exchanges.size(), 2u);
    EXPECT_EQ(current.exchanges[0].outcome, ExchangeOutcome::Answered);
    EXPECT_FALSE(current.exchanges[0].closedWhileStreaming);
    EXPECT_EQ(current.exchanges[1].outcome, ExchangeOutcome::CutOff);
    EXPECT_TRUE(current.exchanges[1].closedWhileStreaming);
    EXPECT_EQ(current.exchanges[1].answer, "Roses are red,\nviolets");
    EXPECT_EQ(current.exchanges[1].explanation, "meter: trochaic");

    // Finishing keeps the time and model and sets the rest.
    ConversationExchange finished = current.exchanges[1];
    // The copy starts from the loaded exchange, so its id, time and model already match the stored
    // ones, and the comparison at the end covers kept and changed fields alike.
    finished.answer = "Roses are red,\nviolets are blue.";
    finished.outcome = ExchangeOutcome::Answered;
    finished.closedWhileStreaming = false;
    finished.outputFile = "/tmp/poem.txt";
    store.finishExchange(finished.id, finished);
    store.waitForWrites();
    EXPECT_EQ(store.conversation(current.id)->exchanges[1], finished);
}

// Keeps the order of the list, so comparing ids checks the sorting as well as the contents.
std::vector<std::int64_t> idsOf(const std::vector<PastConversation>& list) {
    std::vector<std::int64_t> ids;
    for (const PastConversation& past : list) {
        ids.push_back(past.id);
    }
    return ids;
}

TEST_F(Store, PastConversationsAreFoundContinuedAndDeleted) {
    ConversationStore store(folder);
    // The text begins with an empty line and has spaces around its first words, yet the list must
    // show just "Explain sorting". The accented École in the answer serves the search for "ECOLE"
    // below.
    store.addExchange(AiRole::Teacher, exchange("2026-03-01T10:00:00+01:00", "\n  Explain sorting  \nplease",
                                                "Sorting puts an École in order."));
    store.addExchange(AiRole::Teacher, exchange("2026-03-01T10:05:00+01:00", "And merging?", "Merge two lists."));
    // The id has to be read before archiving, because afterwards the role has no current
    // conversation and the next exchange opens another one.
    const std::int64_t sorting = store.currentConversationId(AiRole::Teacher);
    store.archiveCurrent(AiRole::Teacher);
    store.addExchange(AiRole::Teacher, exchange("2026-03-02T10:00:00+01:00", "Rivers of Poland", "The Vistula."));
    const std::int64_t rivers = store.currentConversationId(AiRole::Teacher);
    store.archiveCurrent(AiRole::Teacher);
    // Mentions sorting but stays current, so the searches below must not return it until it
    // becomes past.
    store.addExchange(AiRole::Teacher, exchange("2026-03-03T10:00:00+01:00", "Current work on sorting", "Not past"));
    store.addExchange(AiRole::Writer, exchange("2026-03-03T11:00:00+01:00", "Sorting poem", "Another role"));
    store.archiveCurrent(AiRole::Writer);

    const std::vector<PastConversation> past = store.pastConversations(AiRole::Teacher);
    // Newest first. The list must already include the exchanges added just above, although nothing
    // waited for the writer.
    ASSERT_EQ(idsOf(past), (std::vector<std::int64_t>{rivers, sorting}));
    EXPECT_EQ(past[1].started, "2026-03-01T10:00:00+01:00");
    EXPECT_EQ(past[1].lastTime, "2026-03-01T10:05:00+01:00");
    EXPECT_EQ(past[1].model, "GPT-4o");
    EXPECT_EQ(past[1].firstLine, "Explain sorting");
    EXPECT_EQ(past[1].exchangeCount, 2);

    // The expected ids are in list order. "merge sorting" matches because one word is in the
    // second exchange and the other in the first, while "vistula sorting" fails because its words
    // belong to two different conversations. Blank words list all past conversations of the role.
    const struct {
        const char* words;
        std::vector<std::int64_t> found;
    } searches[] = {
        {"sort", {sorting}},          // a word's beginning, in the past conversations of this role only
        {"ECOLE", {sorting}},         // case and accents
        {"merge sorting", {sorting}}, // every word, from any of its exchanges
        {"vistula sorting", {}},      {"\"AND (NEAR*", {}}, // query syntax is taken as words
        {"  ", {rivers, sorting}},
    };
    for (const auto& search : searches) {
        SCOPED_TRACE(search.words);
        EXPECT_EQ(idsOf(store.search(AiRole::Teacher, search.words)), search.found);
    }

    // Continuing makes it current again (the current one becomes past), and the next exchange joins it.
    const auto continued = store.continueConversation(AiRole::Teacher, sorting);
    ASSERT_TRUE(continued.has_value());
    EXPECT_EQ(continued->exchanges.size(), 2u);
    // The rivers conversation belongs to Teacher, so Writer cannot take it over by its id.
    EXPECT_FALSE(store.continueConversation(AiRole::Writer, rivers).has_value());
    store.addExchange(AiRole::Teacher, exchange("2026-03-04T10:00:00+01:00", "And quicksort?", "Pivot."));
    // Still two: sorting left the list when it was continued, and the conversation that was
    // current until then took its place beside rivers.
    EXPECT_EQ(store.pastConversations(AiRole::Teacher).size(), 2u);
    EXPECT_EQ(store.search(AiRole::Teacher, "sorting").size(), 1u); // only the one that became past

    // Deleting must remove the conversation from the search as well as from the lookup by id.
    store.deleteConversation(rivers);
    EXPECT_EQ(store.search(AiRole::Teacher, "vistula").size(), 0u);
    EXPECT_FALSE(store.conversation(rivers).has_value());
    // The outer store stays open while a second one opens the same file, so its queued writes must
    // be on disk first.
    store.waitForWrites();
    {
        ConversationStore reopened(folder);
        const Conversation current = reopened.loadAll()[static_cast<int>(AiRole::Teacher)].current;
        EXPECT_EQ(current.id, sorting);
        // The two original exchanges plus the one about quicksort, added after continuing.
        EXPECT_EQ(current.exchanges.size(), 3u);
        EXPECT_EQ(reopened.pastConversations(AiRole::Teacher).size(), 1u);

        RoleInputs draft;
        // Puts the deleted word into the saved inputs too, so the byte search below also covers
        // drafts and not only exchanges.
        draft.userText = "Vistula draft";
        reopened.saveInputs(AiRole::Teacher, draft);
        reopened.deleteAll();
        EXPECT_EQ(reopened.pastConversations(AiRole::Teacher).size(), 0u);
        EXPECT_EQ(reopened.pastConversations(AiRole::Writer).size(), 0u);
        // The next exchange starts a new conversation.
        reopened.addExchange(AiRole::Teacher, exchange("2026-03-05T10:00:00+01:00", "Fresh", "Start"));
    }
    // Nothing of what was deleted stays anywhere in the files.
    for (const char* suffix : {"", "-wal"}) {
        // Searches the raw bytes, not the tables, because SQLite can leave deleted content in free
        // pages or in the log unless it is overwritten. "Vistula" was in a deleted conversation
        // and in the draft, "quicksort" in the conversation that was current at deleteAll().
        EXPECT_EQ(readFile(storePath(folder) + suffix).find("Vistula"), std::string::npos) << suffix;
        EXPECT_EQ(readFile(storePath(folder) + suffix).find("quicksort"), std::string::npos) << suffix;
    }
    ConversationStore reopened(folder);
    const std::vector<StoredRole> roles = reopened.loadAll();
    EXPECT_FALSE(roles[static_cast<int>(AiRole::Teacher)].hasInputs);
    ASSERT_EQ(roles[static_cast<int>(AiRole::Teacher)].current.exchanges.size(), 1u);
    EXPECT_EQ(roles[static_cast<int>(AiRole::Teacher)].current.exchanges[0].userText, "Fresh");
}

TEST_F(Store, ReadsRunWhileTheWriterWrites) {
    ConversationStore store(folder);
    store.addExchange(AiRole::Teacher, exchange("2026-03-01T10:00:00Z", "committed", "answer"));
    store.archiveCurrent(AiRole::Teacher);
    store.waitForWrites();
    {
        // Another connection writes more than its cache holds, inside an open transaction.
        RawSqlite other(storePath(folder));
        // With a cache of two pages, about 2 MB of random rows force SQLite to spill uncommitted
        // pages to disk before any commit. With a rollback journal that spill would lock readers
        // out; with a write-ahead log they carry on. BEGIN IMMEDIATE takes the write lock at once.
        other.exec("PRAGMA cache_size = 2; BEGIN IMMEDIATE; CREATE TABLE ballast (x);"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                   " INSERT INTO ballast SELECT randomblob(1000) FROM n;"
                   "UPDATE exchanges SET answer = 'uncommitted'");
        std::vector<PastConversation> past;
        ASSERT_NO_THROW(past = store.pastConversations(AiRole::Teacher));
        ASSERT_EQ(past.size(), 1u);
        // The read must show the last committed answer, not the 'uncommitted' text of the open
        // transaction.
        EXPECT_EQ(store.conversation(past[0].id)->exchanges[0].answer, "answer");
        // Releases the write lock, which the store's own writer needs for the loop below, and
        // drops the changes.
        other.exec("ROLLBACK");
    }

    // The store's own writer: every read sees whole exchanges, never half of one. The last exchange read may
    // still wait for its answer, which is a write of its own.
    const std::string answer(100000, 'a');
    // Turns true once a pass finds writes still queued right before its read. If that never
    // happened, the loop would have shown nothing about overlap, so the test demands it at the
    // end.
    bool readWhileWriting = false;
    std::size_t seen = 0;
    for (int i = 0; i < 40; ++i) {
        const std::int64_t id =
            store.addExchange(AiRole::Writer, exchange("2026-03-02T10:00:00Z", "q", "", ExchangeOutcome::Streaming));
        store.updateStreamingExchange(id, answer, "");
        readWhileWriting = readWhileWriting || store.pendingWrites() > 0;
        const Conversation current = store.loadAll()[static_cast<int>(AiRole::Writer)].current;
        // Exchanges seen in one pass must not disappear in a later one.
        ASSERT_GE(current.exchanges.size(), seen);
        seen = current.exchanges.size();
        // Skips the last exchange. Writing k + 1 on the left also keeps an empty list harmless,
        // where size() - 1 would wrap around to a huge number.
        for (std::size_t k = 0; k + 1 < current.exchanges.size(); ++k) {
            ASSERT_EQ(current.exchanges[k].answer, answer) << k;
        }
    }
    EXPECT_TRUE(readWhileWriting);
    store.waitForWrites();
    EXPECT_EQ(store.loadAll()[static_cast<int>(AiRole::Writer)].current.exchanges.size(), 40u);
}

TEST_F(Store, AFailedWriteIsReportedOnceAndLaterWritesAreStored) {
    std::vector<StoreFailure> failures; // written by the writer thread, read after waitForWrites()
    ConversationStore store(folder, [&](const StoreFailure& failure) { failures.push_back(failure); });
    store.addExchange(AiRole::Writer, exchange("2026-03-01T10:00:00Z", "before", "kept"));
    // The first exchange must be on disk before the file sizes are measured for the limit.
    store.waitForWrites();

    // No file of the process may grow past its present size: the disk is as good as full.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    // The limit is the larger of the database and its log plus 100 bytes, so that file can hardly
    // grow. Only the soft limit is lowered: the hard one stays, which lets an ordinary user raise
    // it again.
    tight.rlim_cur =
        static_cast<rlim_t>(std::max(readFile(storePath(folder)).size(), readFile(storePath(folder) + "-wal").size())) +
        100;
    // The limit holds for the whole process, writer thread included. With SIGXFSZ ignored, a write
    // beyond it returns an error instead of ending the program.
    setrlimit(RLIMIT_FSIZE, &tight);
    const std::string large(100000, 'L');
    store.addExchange(AiRole::Writer, exchange("2026-03-01T10:01:00Z", "lost one", large));
    store.addExchange(AiRole::Writer, exchange("2026-03-01T10:02:00Z", "lost two", large));
    // Both writes must have failed before the limit is lifted, or the writer could still store
    // them afterwards.
    store.waitForWrites();
    // Restored before any assertion can leave the test, and before the signal's default action
    // returns, so that no write can kill the process in between.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);

    // Two exchanges were lost in a row, but only one report is expected.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_FALSE(failures[0].detail.empty());
    store.addExchange(AiRole::Writer, exchange("2026-03-01T10:03:00Z", "after", "stored"));
    store.waitForWrites();
    // A write that succeeds after the failure adds no report.
    EXPECT_EQ(failures.size(), 1u);

    std::vector<std::string> texts;
    const Conversation current = store.loadAll()[static_cast<int>(AiRole::Writer)].current;
    for (const auto& made : current.exchanges) {
        texts.push_back(made.userText);
    }
    // The lost exchanges leave no partial rows behind, and the later one follows directly after
    // the first.
    EXPECT_EQ(texts, (std::vector<std::string>{"before", "after"}));
}

} // namespace
