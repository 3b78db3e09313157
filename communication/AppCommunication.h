#pragma once

#include "communication/CommunicationData.h"
#include "config/AppConfig.h"
#include "config/GHandle.h"

#include <gio/gio.h>

#include <atomic>
#include <memory>

// Performs exactly one request on a detached thread of its own and reports it through the callback, once,
// on that thread. Use: `AppCommunication::start(std::make_unique<AppCommunication>(request, callback));`
class AppCommunication {
public:
    // Throws std::invalid_argument when the callback is empty. A cancellable (kept referenced) ends the
    // request's HTTP exchange at once when it is cancelled; the request then reports
    // CommunicationCallbackData::stopped. With a partial callback and the setting stream_answers on, a text
    // request streams its answer and hands the text out through onPartial as it arrives (on the worker thread,
    // before onResult). A stream that breaks after some text, and an answer (whole or streamed) that the service
    // ends early after some text, report CommunicationCallbackData::cut. Speech and image requests never stream.
    AppCommunication(CommunicationRequestData request, CommunicationCallback onResult,
                     GCancellable* cancellable = nullptr, CommunicationPartialCallback onPartial = {});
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
    CommunicationCallbackData performStreamedChat() const;
    void finish(const CommunicationCallbackData& result);

    AppConfig config;
    CommunicationRequestData request;
    CommunicationCallback onResult;
    GHandle<GCancellable> cancellable;
    CommunicationPartialCallback onPartial;

    static std::atomic<int> liveWorkers;
};
