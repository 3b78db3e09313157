/*
 * Runs one AppCommunication to its end for a test: the callback stores results under a lock while
 * the calling thread turns the main loop until a result is there and the worker count is back at
 * its starting value.
 */
#include "support/CommunicationProbe.h"

#include "communication/AppCommunication.h"
#include "support/TestEnvironment.h"

#include <memory>
#include <mutex>

namespace parlavox_test {

CommunicationRequestData translationRequest(const std::string& model) {
    CommunicationRequestData request;
    request.aiRole = AiRole::Translator;
    request.aiModel = model;
    request.interfaceLanguage = "English";
    request.translationLanguage = "polski";
    request.userText = "Good morning, Zoë";
    return request;
}

CommunicationOutcome runCommunication(CommunicationRequestData request, std::chrono::milliseconds deadline,
                                      CommunicationPartialCallback onPartial, GCancellable* cancellable) {
    struct Shared {
        std::mutex mutex;
        std::vector<CommunicationCallbackData> results;
    };
    // Shared ownership keeps the record alive for a callback that comes after the deadline, when
    // this function has already returned.
    auto shared = std::make_shared<Shared>();
    // Taken before the start, so workers already alive are not mistaken for this one.
    const int workersBefore = AppCommunication::liveCount();
    AppCommunication::start(std::make_unique<AppCommunication>(
        std::move(request),
        [shared](const CommunicationCallbackData& result) {
            std::lock_guard lock(shared->mutex);
            shared->results.push_back(result);
        },
        cancellable, std::move(onPartial)));

    auto finished = [&] {
        std::lock_guard lock(shared->mutex);
        return !shared->results.empty() && AppCommunication::liveCount() == workersBefore;
    };
    CommunicationOutcome outcome;
    // False when the deadline passed first; the results gathered so far are still returned.
    outcome.workerGone = iterateUntil(finished, deadline);
    std::lock_guard lock(shared->mutex);
    outcome.results = shared->results;
    return outcome;
}

} // namespace parlavox_test
