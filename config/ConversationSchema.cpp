/*
 * Holds the database layout as a list of SQL scripts and brings an older file up to date by
 * running those it has not had yet. The scripts also carry rules the store relies on: triggers
 * keep the full-text index exchange_words in step with the three text columns of exchanges, and
 * deleting an exchange removes its attachment rows. The index keeps no copy of the texts, so its
 * removal entries must be given the old values. migrate reads the version, then runs and numbers
 * each script in one transaction.
 */
#include "config/ConversationSchema.h"

#include "config/SqliteStatement.h"

#include <sqlite3.h>

#include <array>
#include <string>

namespace {

// Migration n takes a file from version n - 1 to version n.
constexpr std::array<const char*, 3> migrations = {
    // 1: conversations, their exchanges with a full-text index, and each role's inputs.
    R"sql(
CREATE TABLE conversations (
    id INTEGER PRIMARY KEY,
    role TEXT NOT NULL,
    started TEXT NOT NULL,
    archived INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX conversations_by_role ON conversations (role, archived);
CREATE TABLE exchanges (
    id INTEGER PRIMARY KEY,
    conversation INTEGER NOT NULL,
    time TEXT NOT NULL,
    model TEXT NOT NULL,
    user_text TEXT NOT NULL,
    answer TEXT NOT NULL,
    explanation TEXT NOT NULL,
    outcome TEXT NOT NULL,
    closed_while_streaming INTEGER NOT NULL DEFAULT 0,
    output_file TEXT NOT NULL
);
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
CREATE TABLE role_inputs (
    role TEXT PRIMARY KEY,
    user_text TEXT NOT NULL,
    message TEXT NOT NULL,
    translation_language TEXT NOT NULL,
    chat_context INTEGER NOT NULL,
    explanation_shown INTEGER NOT NULL,
    model TEXT NOT NULL,
    voice TEXT NOT NULL,
    last_picture TEXT NOT NULL,
    last_audio TEXT NOT NULL
);
CREATE TABLE attached_files (
    role TEXT NOT NULL,
    position INTEGER NOT NULL,
    path TEXT NOT NULL,
    display_name TEXT NOT NULL,
    PRIMARY KEY (role, position)
);
CREATE TABLE image_options (
    role TEXT NOT NULL,
    name TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (role, name)
);
)sql",
    // 2: when each answer came and in which interface language it was headed, so the log is drawn again as it was;
    // the speaker's instruction.
    R"sql(
ALTER TABLE exchanges ADD COLUMN answer_time TEXT NOT NULL DEFAULT '';
ALTER TABLE exchanges ADD COLUMN language INTEGER NOT NULL DEFAULT 0;
ALTER TABLE role_inputs ADD COLUMN speaker_instruction TEXT NOT NULL DEFAULT '';
)sql",
    // 3: the names of the pictures, documents and files sent with each exchange; they go with their exchange.
    R"sql(
CREATE TABLE exchange_attachments (
    exchange INTEGER NOT NULL,
    position INTEGER NOT NULL,
    kind TEXT NOT NULL,
    name TEXT NOT NULL,
    PRIMARY KEY (exchange, position)
);
CREATE TRIGGER exchange_attachments_removed AFTER DELETE ON exchanges BEGIN
    DELETE FROM exchange_attachments WHERE exchange = old.id;
END;
)sql",
};

} // namespace

int ConversationSchema::currentVersion() {
    // The array's size is the version too, so a new script goes at the end and the declared size
    // grows with it.
    return static_cast<int>(migrations.size());
}

int ConversationSchema::version(sqlite3* connection) {
    // SQLite gives 0 for a file that never set user_version, so a new file gets every migration.
    SqliteStatement statement(connection, "PRAGMA user_version");
    return statement.step() ? static_cast<int>(statement.integer(0)) : 0;
}

void ConversationSchema::migrate(sqlite3* connection) {
    // A file at version 1 runs entries 1 and 2, the second and third migration, and ends at 3; one
    // already at 3 runs nothing.
    for (int from = version(connection); from < currentVersion(); ++from) {
        // Takes the write lock at once, so that another connection's write cannot come between the
        // steps of a migration.
        SqliteStatement::execute(connection, "BEGIN IMMEDIATE");
        try {
            SqliteStatement::execute(connection, migrations[static_cast<std::size_t>(from)]);
            SqliteStatement::execute(connection, ("PRAGMA user_version = " + std::to_string(from + 1)).c_str());
            SqliteStatement::execute(connection, "COMMIT");
        } catch (...) {
            // Called directly with its result ignored: a failed rollback must not hide the error
            // that is thrown on. Migrations committed earlier stay, and the next run continues
            // after them.
            sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}
