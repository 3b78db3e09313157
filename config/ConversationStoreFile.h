#pragma once

#include "config/ConversationWriter.h"
#include "config/SqliteStatement.h"

#include <string>

// How the store's file was found at start.
struct StoreOpening {
    // False: nothing can be kept this run (the folder or file cannot be made); the window works in memory.
    bool available = false;
    // Not empty: the file could not be used (unreadable, corrupt, or written by a newer version) and now lies
    // here, with its -wal and -shm beside it; an empty store was made in its place.
    std::string movedAsidePath;
    // Why it was moved aside or is unavailable, in SQLite's or the system's words.
    std::string reason;
    // What stopped it, when not available.
    StoreFault fault = StoreFault::Other;
};

// The store's file on disk, made ready at start: the folder (0700) and file (0600) made, the file checked and
// migrated, exchanges left streaming by a closed program marked cut off. A file that cannot be used is moved
// aside, never deleted, and an empty one made.
class ConversationStoreFile {
public:
    static constexpr const char* fileName = "conversations.sqlite3";

    struct Connections {
        SqliteConnection reader; // query-only
        SqliteConnection writer;
        StoreOpening opening;
    };

    // Both connections are empty when the opening says the store is not available.
    static Connections open(const std::string& folder);
};
