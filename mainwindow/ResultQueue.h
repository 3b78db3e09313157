#pragma once

#include "communication/CommunicationData.h"
#include "mainwindow/AttachmentText.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// Hands finished requests from worker threads to the main loop by value. Workers push and the queue wakes the
// main loop; the main loop takes the items in arrival order. Once closed (the window is going away) pushes are
// dropped and the wake-up is never called again, so workers hold the queue, never the window.
class ResultQueue {
public:
    // Called on the pushing thread, under the queue's lock, after every accepted push.
    explicit ResultQueue(std::function<void()> wake);
    ResultQueue(const ResultQueue&) = delete;
    ResultQueue& operator=(const ResultQueue&) = delete;

    // False when the queue is closed and the item was dropped.
    bool pushResult(CommunicationCallbackData result);
    bool pushFileReports(std::vector<FileReadReport> reports);

    std::optional<CommunicationCallbackData> takeResult();
    std::vector<FileReadReport> takeFileReports();

    // Drops what is queued; when it returns, no wake-up is running or will run.
    void close();
    bool isClosed() const;

private:
    mutable std::mutex mutex;
    std::function<void()> wake;
    std::deque<CommunicationCallbackData> results;
    std::vector<FileReadReport> fileReports;
    bool closed = false;
};
