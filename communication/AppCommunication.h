#pragma once

#include "communication/CommunicationData.h"
#include "config/AppConfig.h"

#include <atomic>

// Performs exactly one request on a detached thread of its own and reports it through the callback, once,
// on that thread; then the object deletes itself. Use: `(new AppCommunication(request, callback))->start();`
// and never touch the pointer again.
class AppCommunication {
public:
    // Throws std::invalid_argument when the callback is empty.
    AppCommunication(CommunicationRequestData request, CommunicationCallback onResult);
    AppCommunication(const AppCommunication&) = delete;
    AppCommunication& operator=(const AppCommunication&) = delete;

    // Launches the worker. Should no thread be available, the failure is reported through the callback on
    // the calling thread instead, so every started request still ends with exactly one callback.
    void start();

    // Workers created and not yet destroyed, process-wide.
    static int liveCount();

private:
    // Only the worker ends its own life.
    ~AppCommunication();

    void run();
    CommunicationCallbackData perform() const;
    void finish(const CommunicationCallbackData& result);

    AppConfig config;
    CommunicationRequestData request;
    CommunicationCallback onResult;

    static std::atomic<int> liveWorkers;
};
