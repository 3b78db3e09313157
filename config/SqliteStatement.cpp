/*
 * Wraps SQLite's C calls so that failures come back as exceptions. A statement is prepared in the
 * constructor, bound through calls that can be chained, stepped row by row and read by column. A
 * failing result code becomes a SqliteError whose text comes from describe. Column values belong
 * to the current row, so read them after step returns true and before the next step or reset.
 */
#include "config/SqliteStatement.h"

#include <sqlite3.h>

namespace {

std::string describe(sqlite3* connection, int code) {
    // The connection's message belongs to its last call, which may not be this one.
    const char* message = connection != nullptr && sqlite3_extended_errcode(connection) == code
                              ? sqlite3_errmsg(connection)
                              : sqlite3_errstr(code);
    return message != nullptr ? message : "unknown SQLite error";
}

} // namespace

void SqliteClose::operator()(sqlite3* connection) const {
    // SQLite puts off the real close while statements on the connection are still unfinalised.
    sqlite3_close_v2(connection);
}

SqliteStatement::SqliteStatement(sqlite3* connection, std::string_view sql) : connection(connection) {
    check(connection, sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &statement, nullptr));
}

SqliteStatement::~SqliteStatement() {
    // A failed prepare leaves the pointer null, so a constructor that throws leaves nothing to
    // finalise.
    sqlite3_finalize(statement);
}

SqliteStatement& SqliteStatement::bindText(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before step.
    check(connection,
          sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

SqliteStatement& SqliteStatement::bindInteger(int index, std::int64_t value) {
    check(connection, sqlite3_bind_int64(statement, index, value));
    return *this;
}

bool SqliteStatement::step() {
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    // Code and message are taken before the reset, which is itself a call on the connection and
    // may change both.
    const int extended = sqlite3_extended_errcode(connection);
    const std::string message = describe(connection, extended);
    sqlite3_reset(statement);
    throw SqliteError(extended, message);
}

void SqliteStatement::run() {
    while (step()) {
    }
}

void SqliteStatement::reset() {
    sqlite3_reset(statement);
    // Resetting alone keeps the bound values; clearing makes every parameter NULL until it is
    // bound again.
    sqlite3_clear_bindings(statement);
}

std::string SqliteStatement::text(int column) const {
    // The text call must come before the byte count: it may convert the value to UTF-8, and the
    // count is then that of the converted text.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return bytes != nullptr ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                            : std::string();
}

std::int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(statement, column);
}

void SqliteStatement::execute(sqlite3* connection, const char* sql) {
    char* message = nullptr;
    const int code = sqlite3_exec(connection, sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        const std::string text = message != nullptr ? message : sqlite3_errstr(code);
        sqlite3_free(message);
        throw SqliteError(sqlite3_extended_errcode(connection), text);
    }
}

void SqliteStatement::check(sqlite3* connection, int code) {
    if (code != SQLITE_OK) {
        throw SqliteError(code, describe(connection, code));
    }
}
