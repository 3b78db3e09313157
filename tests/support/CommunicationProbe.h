#pragma once

#include "communication/CommunicationData.h"

#include <gio/gio.h>

#include <chrono>
#include <string>
#include <vector>

namespace parlavox_test {

// What came back from one AppCommunication: every callback record, and whether the worker was destroyed.
struct CommunicationOutcome {
    std::vector<CommunicationCallbackData> results;
    bool workerGone = false;
};

// A translator request for the model: English interface, into Polish, a short user text with a non-ASCII letter.
CommunicationRequestData translationRequest(const std::string& model);

// Starts one AppCommunication the way the main window does and iterates the default main context until its
// callback has arrived and the worker has deleted itself (or the deadline passed). Afterwards no further
// callback can come, so `results` is final. The partial callback and the cancellable go to the worker as given.
CommunicationOutcome runCommunication(CommunicationRequestData request,
                                      std::chrono::milliseconds deadline = std::chrono::milliseconds(15000),
                                      CommunicationPartialCallback onPartial = {}, GCancellable* cancellable = nullptr);

} // namespace parlavox_test
