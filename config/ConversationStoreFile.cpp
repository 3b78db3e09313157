#include "config/ConversationStoreFile.h"

#include "config/ConversationSchema.h"

#include <sqlite3.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What went wrong while making a file ready: the file itself (moved aside), or its surroundings (kept).
struct OpenFailure {
    bool fileIsBroken;
    StoreFault fault;
    std::string reason;
};

bool exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// Result codes that say the file holds something this program cannot use. Everything else (a full or read-only
// disk, a lock held by another process, no memory) says nothing against the file, which is then left alone.
bool sqliteSaysBroken(int code) {
    switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_ERROR:
    case SQLITE_SCHEMA:
    case SQLITE_FORMAT:
    case SQLITE_MISMATCH:
    case SQLITE_CONSTRAINT:
        return true;
    default:
        return false;
    }
}

// Creates the file 0600 before SQLite does (SQLite gives its -wal and -shm the file's permissions).
std::optional<OpenFailure> prepareFile(const std::string& path) {
    const bool existed = exists(path);
    const int descriptor = g_open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        const int error = errno;
        return OpenFailure{existed, error == EROFS || error == EACCES ? StoreFault::ReadOnly : StoreFault::Other,
                           path + ": " + g_strerror(error)};
    }
    fchmod(descriptor, 0600);
    close(descriptor);
    return std::nullopt;
}

SqliteConnection openConnection(const std::string& path) {
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    SqliteConnection connection(handle);
    if (handle == nullptr) {
        throw SqliteError(SQLITE_NOMEM, "out of memory");
    }
    SqliteStatement::check(handle, code);
    sqlite3_extended_result_codes(handle, 1);
    return connection;
}

std::string pragmaText(sqlite3* connection, const char* sql) {
    SqliteStatement statement(connection, sql);
    return statement.step() ? statement.text(0) : std::string();
}

// Checks, migrates and repairs the file; the reader connection it returns is query-only from then on.
SqliteConnection makeReady(const std::string& path, std::string& brokenReason) {
    SqliteConnection reader = openConnection(path);
    sqlite3* connection = reader.get();
    // Until the file is known to be good, closing must not fold its -wal into it.
    sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(connection, 2000);

    // Read before anything is written, so that a newer file is moved aside as it was.
    const int version = ConversationSchema::version(connection);
    if (version > ConversationSchema::currentVersion()) {
        brokenReason = "written by a newer version (schema " + std::to_string(version) + ")";
        return nullptr;
    }
    const std::string check = pragmaText(connection, "PRAGMA quick_check");
    if (check != "ok") {
        brokenReason = "quick check: " + check;
        return nullptr;
    }
    if (pragmaText(connection, "PRAGMA journal_mode = WAL") != "wal") {
        throw SqliteError(SQLITE_IOERR, "the write-ahead log cannot be used");
    }
    ConversationSchema::migrate(connection);

    // An answer still arriving when the program ended is kept as cut off. A role has one current conversation;
    // an archiving that was lost to a write failure leaves an older one, which becomes a past one.
    SqliteStatement::execute(connection, "BEGIN IMMEDIATE;"
                                         "UPDATE exchanges SET outcome = 'cut_off', closed_while_streaming = 1"
                                         "  WHERE outcome = 'streaming';"
                                         "UPDATE conversations SET archived = 1 WHERE archived = 0 AND id NOT IN"
                                         "  (SELECT max(id) FROM conversations WHERE archived = 0 GROUP BY role);"
                                         "COMMIT");
    sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    SqliteStatement::execute(connection, "PRAGMA query_only = 1");
    return reader;
}

SqliteConnection openWriter(const std::string& path) {
    SqliteConnection writer = openConnection(path);
    sqlite3_busy_timeout(writer.get(), 5000);
    // NORMAL in WAL mode: a commit survives the program being killed; only a power cut can lose the last ones.
    // Deleted conversations are overwritten, not left in free pages.
    SqliteStatement::execute(writer.get(), "PRAGMA synchronous = NORMAL; PRAGMA secure_delete = ON");
    return writer;
}

// One attempt at the file; nullopt when both connections are ready.
std::optional<OpenFailure> tryOpen(const std::string& path, ConversationStoreFile::Connections& connections) {
    if (auto failure = prepareFile(path)) {
        return failure;
    }
    try {
        std::string brokenReason;
        SqliteConnection reader = makeReady(path, brokenReason);
        if (!reader) {
            return OpenFailure{true, StoreFault::Other, brokenReason};
        }
        connections.writer = openWriter(path);
        connections.reader = std::move(reader);
        return std::nullopt;
    } catch (const SqliteError& error) {
        return OpenFailure{sqliteSaysBroken(error.code()), ConversationWriter::faultOf(error.code()), error.what()};
    }
}

// A name beside the file that nothing holds yet: <file>.broken-<UTC time>[-n].
std::string brokenName(const std::string& path) {
    g_autoptr(GDateTime) now = g_date_time_new_now_utc();
    g_autofree gchar* stamp = g_date_time_format(now, "%Y%m%dT%H%M%SZ");
    const std::string base = path + ".broken-" + stamp;
    std::string name = base;
    for (int n = 2; exists(name) || exists(name + "-wal") || exists(name + "-shm"); ++n) {
        name = base + "-" + std::to_string(n);
    }
    return name;
}

// Moves the file with its -wal and -shm (named so that SQLite still finds them beside the moved file).
bool moveAside(const std::string& path, std::string& movedTo, std::string& error) {
    movedTo = brokenName(path);
    if (g_rename(path.c_str(), movedTo.c_str()) != 0) {
        error = path + ": " + g_strerror(errno);
        return false;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        if (exists(path + suffix) && g_rename((path + suffix).c_str(), (movedTo + suffix).c_str()) != 0) {
            g_warning("Conversation store: %s%s could not be moved aside: %s", path.c_str(), suffix, g_strerror(errno));
        }
    }
    return true;
}

} // namespace

ConversationStoreFile::Connections ConversationStoreFile::open(const std::string& folder) {
    Connections connections;
    StoreOpening& opening = connections.opening;
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0 || g_chmod(folder.c_str(), 0700) != 0) {
        const int error = errno;
        opening.fault = error == EROFS || error == EACCES ? StoreFault::ReadOnly : StoreFault::Other;
        opening.reason = folder + ": " + g_strerror(error);
        return connections;
    }
    const std::string path = folder + "/" + fileName;
    auto failure = tryOpen(path, connections);
    if (failure && failure->fileIsBroken) {
        std::string movedTo;
        std::string moveError;
        if (!moveAside(path, movedTo, moveError)) {
            opening.fault = StoreFault::Other;
            opening.reason = failure->reason + "; " + moveError;
            g_warning("Conversation store: %s", opening.reason.c_str());
            return connections;
        }
        g_warning("Conversation store: %s was moved aside to %s: %s", path.c_str(), movedTo.c_str(),
                  failure->reason.c_str());
        opening.movedAsidePath = movedTo;
        opening.reason = failure->reason;
        failure = tryOpen(path, connections);
    }
    if (failure) {
        connections.reader.reset();
        connections.writer.reset();
        opening.fault = failure->fault;
        opening.reason = failure->reason;
        g_warning("Conversation store: %s cannot be used: %s", path.c_str(), failure->reason.c_str());
        return connections;
    }
    opening.available = true;
    return connections;
}
