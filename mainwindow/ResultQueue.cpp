/*
 * Every method here takes the one mutex, so the closed flag, the wake-up and both queues change
 * together: a push either lands whole before a close or is refused after it.
 */
#include "mainwindow/ResultQueue.h"

#include <iterator>
#include <utility>

ResultQueue::ResultQueue(std::function<void()> wake) : wake(std::move(wake)) {}

bool ResultQueue::pushResult(CommunicationCallbackData result) {
    std::lock_guard lock(mutex);
    if (closed) {
        return false;
    }
    results.push_back(std::move(result));
    // Still under the lock, so close cannot clear the function during the call; a wake-up that
    // called back into this queue would lock the mutex twice.
    wake();
    return true;
}

bool ResultQueue::pushFileReports(std::vector<FileReadReport> reports) {
    std::lock_guard lock(mutex);
    if (closed) {
        return false;
    }
    fileReports.insert(fileReports.end(), std::make_move_iterator(reports.begin()),
                       std::make_move_iterator(reports.end()));
    wake();
    return true;
}

std::optional<CommunicationCallbackData> ResultQueue::takeResult() {
    std::lock_guard lock(mutex);
    if (results.empty()) {
        return std::nullopt;
    }
    CommunicationCallbackData result = std::move(results.front());
    results.pop_front();
    return result;
}

std::vector<FileReadReport> ResultQueue::takeFileReports() {
    std::lock_guard lock(mutex);
    // Leaves an empty vector behind, so each report is handed out once.
    return std::exchange(fileReports, {});
}

void ResultQueue::close() {
    std::lock_guard lock(mutex);
    closed = true;
    wake = nullptr;
    results.clear();
    fileReports.clear();
}

bool ResultQueue::isClosed() const {
    std::lock_guard lock(mutex);
    return closed;
}
