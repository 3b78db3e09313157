#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

// Why the store could not write: the window says which in its own words.
enum class StoreFault { DiskFull, ReadOnly, Other };

struct StoreFailure {
    StoreFault fault = StoreFault::Other;
    std::string detail; // SQLite's or the system's words; never holds conversation text
};

// The one thread that writes the conversation store, on a connection of its own, so that no main-loop turn waits
// on the disk. Jobs run one at a time in the order posted, each in a transaction of its own.
//
// A job that fails is rolled back and dropped: the store keeps what it had before that job, and the next job is
// tried as usual (a disk that has room again is written again). The first failure after a success is reported
// once; the failures that follow it are not, until a job succeeds again.
class ConversationWriter {
public:
    // Runs on the writer thread with its connection; throws (SqliteError or any std::exception) to fail.
    using Job = std::function<void(sqlite3*)>;
    // Called on the writer thread: hand the failure to the window's own thread. It must stay callable until the
    // writer is destroyed.
    using FailureHandler = std::function<void(const StoreFailure&)>;

    // Takes over the open connection (closed with the writer); the thread starts at once.
    ConversationWriter(sqlite3* connection, FailureHandler onFailure);
    // Runs every job already posted, then ends the thread and closes the connection.
    ~ConversationWriter();
    ConversationWriter(const ConversationWriter&) = delete;
    ConversationWriter& operator=(const ConversationWriter&) = delete;

    // Queues a job; the ticket tells waitFor() when it has run.
    std::uint64_t post(Job job);
    // Queues a job that runs outside any transaction (VACUUM cannot run inside one).
    std::uint64_t postWithoutTransaction(Job job);
    // Waits until the job with this ticket and every job before it have run (or failed).
    void waitFor(std::uint64_t ticket);
    // Waits until every job posted so far has run.
    void waitForAll();
    // Jobs posted and not yet finished.
    std::uint64_t pending() const;

    // What a SQLite result code says about the disk.
    static StoreFault faultOf(int sqliteCode);

private:
    struct Entry {
        Job job;
        bool inTransaction;
    };

    std::uint64_t enqueue(Job job, bool inTransaction);
    void run();
    void runOne(const Entry& entry);

    sqlite3* connection;
    FailureHandler onFailure;
    mutable std::mutex mutex;
    std::condition_variable wake;     // a job was posted, or the writer is ending
    std::condition_variable finished; // a job has run
    std::deque<Entry> queue;
    std::uint64_t posted = 0;
    std::uint64_t done = 0;
    bool ending = false;
    bool failing = false; // the last job failed; only the writer thread touches it
    std::thread thread;
};
