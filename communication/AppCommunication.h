#pragma once

#include "communication/CommunicationData.h"
#include "config/AppConfig.h"

#include <gio/gio.h>

#include <atomic>
#include <memory>

// Performs exactly one request on a detached thread of its own and reports it through the callback, once,
// on that thread. Use: `AppCommunication::start(std::make_unique<AppCommunication>(request, callback));`
class AppCommunication {
public:
    // Throws std::invalid_argument when the callback is empty. A cancellable (kept referenced) ends the
    // request's HTTP exchange at once when it is cancelled.
    AppCommunication(CommunicationRequestData request, CommunicationCallback onResult,
                     GCancellable* cancellable = nullptr);
    ~AppCommunication();
    AppCommunication(const AppCommunication&) = delete;
    AppCommunication& operator=(const AppCommunication&) = delete;

    // Launches the worker on a detached thread whose callable owns the job until its callback has returned.
    // Should no thread be available, the failure is reported through the callback on the calling thread
    // instead, so every started request still ends with exactly one callback.
    static void start(std::unique_ptr<AppCommunication> job);

    // Workers created and not yet destroyed, process-wide.
    static int liveCount();

private:
    void run();
    CommunicationCallbackData perform() const;
    void finish(const CommunicationCallbackData& result);

    AppConfig config;
    CommunicationRequestData request;
    CommunicationCallback onResult;
    GCancellable* cancellable = nullptr;

    static std::atomic<int> liveWorkers;
};
