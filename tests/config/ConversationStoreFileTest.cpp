// The store's file at start: a file of the first schema version is read and brought up to date, and a file that
// cannot be used (not a database, a folder, corrupt, or written by a newer version) is moved aside unchanged,
// with its -wal, and an empty store made in its place.
#include "config/ConversationSchema.h"
#include "config/ConversationStore.h"
#include "support/TempFolderTest.h"
#include "tests/config/RawSqlite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace parlavox_test;

namespace {

using StoreFiles = TempFolderTest;

// The first schema as it was released, written here by hand: a migration must never change it.
constexpr const char* firstSchema = R"sql(
CREATE TABLE conversations (id INTEGER PRIMARY KEY, role TEXT NOT NULL, started TEXT NOT NULL,
    archived INTEGER NOT NULL DEFAULT 0);
CREATE INDEX conversations_by_role ON conversations (role, archived);
CREATE TABLE exchanges (id INTEGER PRIMARY KEY, conversation INTEGER NOT NULL, time TEXT NOT NULL,
    model TEXT NOT NULL, user_text TEXT NOT NULL, answer TEXT NOT NULL, explanation TEXT NOT NULL,
    outcome TEXT NOT NULL, closed_while_streaming INTEGER NOT NULL DEFAULT 0, output_file TEXT NOT NULL);
CREATE INDEX exchanges_by_conversation ON exchanges (conversation, id);
CREATE INDEX exchanges_streaming ON exchanges (id) WHERE outcome = 'streaming';
CREATE VIRTUAL TABLE exchange_words USING fts5 (user_text, answer, explanation, content = 'exchanges',
    content_rowid = 'id', tokenize = 'unicode61 remove_diacritics 2');
CREATE TRIGGER exchanges_added AFTER INSERT ON exchanges BEGIN
    INSERT INTO exchange_words (rowid, user_text, answer, explanation)
        VALUES (new.id, new.user_text, new.answer, new.explanation);
END;
CREATE TRIGGER exchanges_removed AFTER DELETE ON exchanges BEGIN
    INSERT INTO exchange_words (exchange_words, rowid, user_text, answer, explanation)
        VALUES ('delete', old.id, old.user_text, old.answer, old.explanation);
END;
CREATE TRIGGER exchanges_changed AFTER UPDATE OF user_text, answer, explanation ON exchanges BEGIN
    INSERT INTO exchange_words (exchange_words, rowid, user_text, answer, explanation)
        VALUES ('delete', old.id, old.user_text, old.answer, old.explanation);
    INSERT INTO exchange_words (rowid, user_text, answer, explanation)
        VALUES (new.id, new.user_text, new.answer, new.explanation);
END;
CREATE TABLE role_inputs (role TEXT PRIMARY KEY, user_text TEXT NOT NULL, message TEXT NOT NULL,
    translation_language TEXT NOT NULL, chat_context INTEGER NOT NULL, explanation_shown INTEGER NOT NULL,
    model TEXT NOT NULL, voice TEXT NOT NULL, last_picture TEXT NOT NULL, last_audio TEXT NOT NULL);
CREATE TABLE attached_files (role TEXT NOT NULL, position INTEGER NOT NULL, path TEXT NOT NULL,
    display_name TEXT NOT NULL, PRIMARY KEY (role, position));
CREATE TABLE image_options (role TEXT NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (role, name));
PRAGMA user_version = 1;
)sql";

// Has to match the name ConversationStore opens in its folder, or the files prepared here would be
// ignored and an empty store made beside them.
std::string storePath(const std::string& folder) {
    return folder + "/conversations.sqlite3";
}

// An old file is built with plain SQL, opened by the store, which migrates it, and then read with
// plain SQL again. Each step has its own block, so one connection is closed before the next opens.
TEST_F(StoreFiles, AFirstVersionFileIsReadAndBroughtUpToDate) {
    {
        RawSqlite file(storePath(folder));
        // Must come before the rows: the triggers created here fill the word index as exchanges
        // are inserted.
        file.exec(firstSchema);
        // Conversation 7 is archived and 9 is the current one. Exchange 21 is still marked as
        // streaming, as if the program had ended in the middle of its answer.
        file.exec("INSERT INTO conversations VALUES (7, 'teacher', '2026-01-05T10:00:00+01:00', 1);"
                  "INSERT INTO conversations VALUES (9, 'teacher', '2026-01-06T10:00:00+01:00', 0);"
                  "INSERT INTO exchanges VALUES (20, 7, '2026-01-05T10:00:00+01:00', 'GPT-4o', 'What is a monad?',"
                  " 'A monoid in the category of endofunctors.', '', 'answered', 0, '');"
                  "INSERT INTO exchanges VALUES (21, 9, '2026-01-06T10:00:00+01:00', 'GPT-4o', 'Continue',"
                  " 'partial', '', 'streaming', 0, '');"
                  "INSERT INTO role_inputs VALUES ('teacher', 'u', 'm', 'Polish', 1, 0, 'GPT-4o', 'alloy', '', '');"
                  "INSERT INTO attached_files VALUES ('teacher', 0, '/tmp/a.txt', 'a.txt');"
                  "INSERT INTO image_options VALUES ('teacher', 'quality', 'high');");
    }
    {
        ConversationStore store(folder);
        ASSERT_TRUE(store.opening().available) << store.opening().reason;
        // An old version is migrated in place; only unusable files are moved.
        EXPECT_EQ(store.opening().movedAsidePath, "");
        // The result of loadAll is indexed by the role's number.
        const StoredRole teacher = store.loadAll()[static_cast<int>(AiRole::Teacher)];
        ASSERT_TRUE(teacher.hasInputs);
        EXPECT_EQ(teacher.inputs.translationLanguage, "Polish");
        EXPECT_EQ(teacher.inputs.attachedFiles, (std::vector<AttachedFileRecord>{{"/tmp/a.txt", "a.txt"}}));
        EXPECT_EQ(teacher.inputs.imageOptions.at("quality"), "high");
        EXPECT_EQ(teacher.current.id, 9);
        ASSERT_EQ(teacher.current.exchanges.size(), 1u);
        // Nothing can still be streaming when the store is opened, so the state left in the file
        // is read as cut off.
        EXPECT_EQ(teacher.current.exchanges[0].outcome, ExchangeOutcome::CutOff);
        // "endofunctor" finds "endofunctors", so the beginning of a word is enough. The hit is in
        // the archived conversation 7, and its words were indexed by the first version's triggers,
        // so the index has survived the migration.
        const auto found = store.search(AiRole::Teacher, "endofunctor");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].id, 7);
        // New ids follow the file's own.
        EXPECT_EQ(store.addExchange(AiRole::Teacher, {0,
                                                      "2026-01-07T10:00:00+01:00",
                                                      "GPT-4o",
                                                      "More",
                                                      "",
                                                      "",
                                                      ExchangeOutcome::Answered,
                                                      false,
                                                      "",
                                                      "",
                                                      0,
                                                      {}}),
                  22);
    }
    RawSqlite file(storePath(folder));
    // Compared with the current version and not with a number, so that a further migration does
    // not break the test.
    EXPECT_EQ(file.value("PRAGMA user_version"), std::to_string(ConversationSchema::currentVersion()));
    // Exchange 21 and the new 22: what was added went into the current conversation, not into a
    // new one.
    EXPECT_EQ(file.value("SELECT count(*) FROM exchanges WHERE conversation = 9"), "2");
}

TEST_F(StoreFiles, ASecondVersionFileKeepsItsExchangesAndThenTheNamesOfWhatWasAttached) {
    using Kind = ExchangeAttachment::Kind;
    {
        RawSqlite file(storePath(folder));
        // Builds version 1 first; the second migration then appends its columns at the end. That
        // is why the exchange inserted below has twelve values, the last two being the answer's
        // time and the language.
        file.exec(firstSchema);
        // The second migration as it was released.
        file.exec("ALTER TABLE exchanges ADD COLUMN answer_time TEXT NOT NULL DEFAULT '';"
                  "ALTER TABLE exchanges ADD COLUMN language INTEGER NOT NULL DEFAULT 0;"
                  "ALTER TABLE role_inputs ADD COLUMN speaker_instruction TEXT NOT NULL DEFAULT '';"
                  "PRAGMA user_version = 2;"
                  "INSERT INTO conversations VALUES (4, 'writer', '2026-02-01T09:00:00Z', 0);"
                  "INSERT INTO exchanges VALUES (10, 4, '2026-02-01T09:00:00Z', 'Claude', 'Write', 'Written', '',"
                  " 'answered', 0, '', '2026-02-01T09:00:05Z', 1);");
    }
    // Three kinds, with a name beyond ASCII among them. The list is compared as a whole later, so
    // the order must be kept too.
    const std::vector<ExchangeAttachment> attached = {
        {Kind::Picture, "screenshot.png"}, {Kind::Document, "umowa żółw.pdf"}, {Kind::File, "notes.txt"}};
    {
        ConversationStore store(folder);
        ASSERT_TRUE(store.opening().available) << store.opening().reason;
        const Conversation before = store.loadAll()[static_cast<int>(AiRole::Writer)].current;
        ASSERT_EQ(before.exchanges.size(), 1u);
        EXPECT_EQ(before.exchanges[0].answerTime, "2026-02-01T09:00:05Z");
        // An exchange from before attachments were recorded loads with an empty list and is not an
        // error.
        EXPECT_TRUE(before.exchanges[0].attachments.empty());
        // The id 0 passed in is not used: the store gives the next one after the file's 10 and
        // returns it.
        EXPECT_EQ(store.addExchange(AiRole::Writer, {0, "2026-02-01T09:01:00Z", "Claude", "What is this?", "", "",
                                                     ExchangeOutcome::Answered, false, "", "", 0, attached}),
                  11);
        // A second exchange with another list shows whether each name is read back with its own
        // exchange.
        store.addExchange(AiRole::Writer, {0,
                                           "2026-02-01T09:02:00Z",
                                           "Claude",
                                           "And this?",
                                           "",
                                           "",
                                           ExchangeOutcome::Answered,
                                           false,
                                           "",
                                           "",
                                           0,
                                           {{Kind::Picture, "b.png"}}});
    }
    {
        RawSqlite file(storePath(folder));
        EXPECT_EQ(file.value("PRAGMA user_version"), std::to_string(ConversationSchema::currentVersion()));
    }
    // A new store has only the file to read from, so the names below have really been saved.
    ConversationStore store(folder);
    const Conversation after = store.loadAll()[static_cast<int>(AiRole::Writer)].current;
    ASSERT_EQ(after.exchanges.size(), 3u);
    EXPECT_TRUE(after.exchanges[0].attachments.empty());
    EXPECT_EQ(after.exchanges[1].attachments, attached);
    EXPECT_EQ(after.exchanges[2].attachments, (std::vector<ExchangeAttachment>{{Kind::Picture, "b.png"}}));
    // The names go with their conversation.
    store.deleteConversation(after.id);
    // The store is still open here, so its writes have to be finished before another connection
    // counts the rows.
    store.waitForWrites();
    RawSqlite file(storePath(folder));
    // All four names, three from one exchange and one from the other, are gone.
    EXPECT_EQ(file.value("SELECT count(*) FROM exchange_attachments"), "0");
}

// make gets the full path where the store expects its database and puts something unusable there;
// reasonHas is a piece of text that the reported reason must contain.
struct UnusableFile {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reasonHas;
};

// A database of many pages, whose third page is then overwritten.
void makeCorrupt(const std::string& path) {
    {
        RawSqlite file(path);
        // 200 rows of 500 characters are about 100,000 bytes, well over twenty pages of 4096.
        // Version 1 is one the store knows, so it is the damage and not the version that has to be
        // noticed.
        file.exec("CREATE TABLE t (x TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                  "WHERE i < 200) INSERT INTO t SELECT printf('%.500c', 'x') FROM n; PRAGMA user_version = 1");
    }
    std::string bytes = readFile(path);
    // Makes sure that the third page exists before it is overwritten. A failure here leaves only
    // this function; the calling test goes on.
    ASSERT_GT(bytes.size(), 4u * 4096);
    // With pages of 4096 bytes the third starts at byte 8192. The file header on the first page
    // stays intact, so the file still looks like a database, and its length does not change.
    bytes.replace(2 * 4096, 200, std::string(200, '\xff'));
    writeFile(path, bytes);
}

// A store of a later version, in WAL mode, with its last transaction still in the -wal.
void makeNewer(const std::string& path) {
    RawSqlite file(path);
    // WAL mode is switched on first so that the writes after it go to the log. Version 99 is there
    // to be higher than the store's own.
    file.exec("PRAGMA journal_mode = WAL; CREATE TABLE future (x); PRAGMA user_version = 99;"
              "INSERT INTO future VALUES ('kept in the log')");
    // Closing the last connection normally copies the log into the database and deletes it. This
    // turns that off and has to be set before file is closed at the end of the function.
    sqlite3_db_config(file.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// Every case goes through the same steps: make the file, remember its bytes, open the store,
// compare what was moved, then write to the new store and open it once more.
TEST_F(StoreFiles, AnUnusableFileIsMovedAsideUnchangedAndAnEmptyStoreMade) {
    const UnusableFile cases[] = {
        {"not a database", [](const std::string& path) { writeFile(path, std::string(5000, 'z')); }, "database"},
        {"a folder", [](const std::string& path) { writeFile(path + "/inside", "kept"); }, "directory"},
        {"corrupt", makeCorrupt, ""},
        {"newer schema", makeNewer, "newer"},
    };
    for (const UnusableFile& unusable : cases) {
        SCOPED_TRACE(unusable.name);
        // A folder for each case, so that no store finds what an earlier one left behind.
        const std::string sub = folder + "/" + unusable.name;
        const std::string path = storePath(sub);
        std::filesystem::create_directories(sub);
        unusable.make(path);
        // Has to be asked before the store opens, because afterwards a new database stands at this
        // path.
        const bool isFolder = std::filesystem::is_directory(path);
        const std::string before = isFolder ? readFile(path + "/inside") : readFile(path);
        // Only the newer schema leaves something in a -wal, which is why the check of the log's
        // content below depends on it.
        const std::string walBefore = readFile(path + "-wal");
        {
            ConversationStore store(sub);
            const StoreOpening& opening = store.opening();
            // The store counts as available although the old file was unusable, because the new
            // one took its place. The reason is still filled in, to tell why the file was moved.
            EXPECT_TRUE(opening.available) << opening.reason;
            // rfind from position 0 tests for a prefix: the moved file stays in the same folder,
            // and what follows ".broken-" is left open.
            ASSERT_EQ(opening.movedAsidePath.rfind(path + ".broken-", 0), 0u) << opening.movedAsidePath;
            EXPECT_NE(opening.reason.find(unusable.reasonHas), std::string::npos) << opening.reason;
            EXPECT_EQ(isFolder ? readFile(opening.movedAsidePath + "/inside") : readFile(opening.movedAsidePath),
                      before);
            // SQLite looks for the log under the database's name plus "-wal", so the log has to be
            // renamed together with its file.
            EXPECT_EQ(readFile(opening.movedAsidePath + "-wal"), walBefore);
            if (!walBefore.empty()) {
                // The row was only in the log, so finding it proves that the moved pair still
                // works together. This comes after the byte comparisons, since opening the
                // database may change both files.
                RawSqlite moved(opening.movedAsidePath);
                EXPECT_EQ(moved.value("SELECT x FROM future"), "kept in the log");
            }
            // The new store must accept writes, not merely open.
            store.addExchange(AiRole::Writer, {0,
                                               "2026-02-01T09:00:00Z",
                                               "Claude",
                                               "Write",
                                               "Written",
                                               "",
                                               ExchangeOutcome::Answered,
                                               false,
                                               "",
                                               "",
                                               0,
                                               {}});
        }
        // A second start finds a sound store: nothing is moved again, and the exchange written
        // before is there.
        ConversationStore reopened(sub);
        EXPECT_EQ(reopened.opening().movedAsidePath, "");
        EXPECT_EQ(reopened.loadAll()[static_cast<int>(AiRole::Writer)].current.exchanges.size(), 1u);
    }
}

} // namespace
