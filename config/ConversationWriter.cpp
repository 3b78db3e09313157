/*
 * Runs queued database jobs one by one on a single thread. Posting puts a job in the queue under
 * the mutex and returns its number; run() takes jobs from the front and passes them to runOne()
 * with the mutex released. Waiters sleep until done reaches their number. A job that throws a
 * std::exception is handled in runOne() and still counts as done, so waiters wake after failures
 * too.
 */
#include "config/ConversationWriter.h"

#include "config/SqliteStatement.h"

#include <sqlite3.h>

#include <glib.h>

// The thread member is declared last, so the mutex, queue and flags exist before run() uses them.
ConversationWriter::ConversationWriter(sqlite3* connection, FailureHandler onFailure)
    : connection(connection), onFailure(std::move(onFailure)), thread([this] { run(); }) {}

ConversationWriter::~ConversationWriter() {
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so run() cannot miss it between testing its condition and going to
        // sleep.
        ending = true;
    }
    wake.notify_one();
    thread.join();
    sqlite3_close_v2(connection);
}

std::uint64_t ConversationWriter::post(Job job) {
    return enqueue(std::move(job), true);
}

std::uint64_t ConversationWriter::postWithoutTransaction(Job job) {
    return enqueue(std::move(job), false);
}

std::uint64_t ConversationWriter::enqueue(Job job, bool inTransaction) {
    std::uint64_t ticket;
    {
        std::lock_guard lock(mutex);
        queue.push_back({std::move(job), inTransaction});
        // Tickets count from 1 in queue order: the third job gets 3 and has run once done is 3.
        ticket = ++posted;
    }
    wake.notify_one();
    return ticket;
}

void ConversationWriter::waitFor(std::uint64_t ticket) {
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done >= ticket; });
}

void ConversationWriter::waitForAll() {
    std::unique_lock lock(mutex);
    // Taken once, so jobs posted during the wait do not prolong it.
    const std::uint64_t ticket = posted;
    finished.wait(lock, [&] { return done >= ticket; });
}

std::uint64_t ConversationWriter::pending() const {
    std::lock_guard lock(mutex);
    return posted - done;
}

StoreFault ConversationWriter::faultOf(int sqliteCode) {
    // Extended codes keep the primary code in the low byte: 1032 & 0xff is 8, SQLITE_READONLY.
    switch (sqliteCode & 0xff) {
    case SQLITE_FULL:
        return StoreFault::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return StoreFault::ReadOnly;
    default:
        return StoreFault::Other;
    }
}

void ConversationWriter::run() {
    for (;;) {
        Entry entry;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return ending || !queue.empty(); });
            if (queue.empty()) {
                return; // ending, and every job has run
            }
            entry = std::move(queue.front());
            queue.pop_front();
        }
        runOne(entry);
        {
            std::lock_guard lock(mutex);
            // Rises only after the job returns, so a job that waits for its own ticket would block
            // forever.
            ++done;
        }
        finished.notify_all();
    }
}

void ConversationWriter::runOne(const Entry& entry) {
    StoreFailure failure;
    try {
        if (entry.inTransaction) {
            SqliteStatement::execute(connection, "BEGIN IMMEDIATE");
        }
        entry.job(connection);
        if (entry.inTransaction) {
            SqliteStatement::execute(connection, "COMMIT");
        }
        failing = false;
        return;
    } catch (const SqliteError& error) {
        failure = {faultOf(error.code()), error.what()};
    } catch (const std::exception& error) {
        failure = {StoreFault::Other, error.what()};
    }
    // A failed COMMIT may leave the transaction open; a failed statement inside one always does.
    if (sqlite3_get_autocommit(connection) == 0) {
        sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    g_warning("Conversation store: a write failed: %s", failure.detail.c_str());
    if (!failing) {
        failing = true;
        try {
            if (onFailure) {
                onFailure(failure);
            }
        } catch (const std::exception& error) {
            g_warning("Conversation store: the failure could not be passed on: %s", error.what());
        }
    }
}
