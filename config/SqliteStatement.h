#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A failed SQLite call: SQLite's words and its extended result code.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), resultCode(code) {}
    int code() const { return resultCode; }
    int primaryCode() const { return resultCode & 0xff; }

private:
    int resultCode;
};

// An open connection, closed with the handle (sqlite3_close_v2).
struct SqliteClose {
    void operator()(sqlite3* connection) const;
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteClose>;

// One prepared statement on a connection, finalised with the object; every failure throws SqliteError.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* connection, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1.
    SqliteStatement& bindText(int index, std::string_view text);
    SqliteStatement& bindInteger(int index, std::int64_t value);

    // True while a row is there to read; false when the statement is done.
    bool step();
    // Steps to the end, for a statement that gives no rows.
    void run();
    // Ready to bind and step again.
    void reset();

    // Columns count from 0; NULL reads as "" and 0.
    std::string text(int column) const;
    std::int64_t integer(int column) const;

    // Runs statements that take no parameters (several, separated by semicolons).
    static void execute(sqlite3* connection, const char* sql);
    // Throws SqliteError for a result code that is not SQLITE_OK.
    static void check(sqlite3* connection, int code);

private:
    sqlite3* connection;
    sqlite3_stmt* statement = nullptr;
};
