#pragma once

struct sqlite3;

// The layout of the conversation store and its history. The file's `PRAGMA user_version` says which migrations it
// has had; a migration is one entry of the list in the source, never a change to an entry already released.
class ConversationSchema {
public:
    // The version this program writes: the number of migrations.
    static int currentVersion();

    // Brings a file of an older version up to the current one, each migration in its own transaction together
    // with its version number. Throws SqliteError; the caller has checked that the version is not newer.
    static void migrate(sqlite3* connection);

    // The file's version.
    static int version(sqlite3* connection);
};
