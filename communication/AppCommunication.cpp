/*
 * Runs one speech, image or text request from start to callback. Control passes from start to run
 * on the worker thread, then to perform, which picks the kind of request and returns a single
 * result value. Errors travel up as exceptions, and run turns them into failure results before it
 * looks at the cancellable, so a cancel outranks whatever else happened. Both run and the handler
 * for a thread that cannot start end in finish, the one place that calls onResult.
 */
#include "communication/AppCommunication.h"

#include "communication/AttachmentRefusal.h"
#include "communication/ChatProviders.h"
#include "communication/ImageRequest.h"
#include "communication/ModelFamilies.h"
#include "communication/RealtimeSpeech.h"
#include "communication/SpeechRequest.h"
#include "communication/StreamedChat.h"
#include "communication/UnavailableModel.h"
#include "config/WorkerThread.h"
#include "text/ProviderTraits.h"
#include "text/RoleTraits.h"

#include <glib/gstdio.h>

#include <exception>
#include <stdexcept>

// Atomic because a job can be created on one thread and destroyed on its worker.
std::atomic<int> AppCommunication::liveWorkers{0};

AppCommunication::AppCommunication(CommunicationRequestData request, CommunicationCallback onResult,
                                   GCancellable* cancellable, CommunicationPartialCallback onPartial)
    : request(std::move(request)), onResult(std::move(onResult)),
      cancellable(cancellable != nullptr ? G_CANCELLABLE(g_object_ref(cancellable)) : nullptr),
      onPartial(std::move(onPartial)) {
    // The parameter has the same name and was moved from above, so the test has to read the member
    // through this.
    if (!this->onResult) {
        throw std::invalid_argument("AppCommunication needs a result callback");
    }
    // Counted only after the check: a constructor that throws gets no destructor call, so an
    // earlier increment would never be taken back.
    ++liveWorkers;
}

AppCommunication::~AppCommunication() {
    --liveWorkers;
}

int AppCommunication::liveCount() {
    return liveWorkers.load();
}

void AppCommunication::start(std::unique_ptr<AppCommunication> job) {
    // Shared with the thread's callable, so the job is still here to report a thread that cannot start.
    std::shared_ptr<AppCommunication> owned = std::move(job);
    // The error handler borrows owned by reference, so it must run before start returns; the
    // thread's callable holds its own copy.
    startWorkerThread([owned] { owned->run(); },
                      [&owned](const std::system_error& error) {
                          owned->finish(CommunicationCallbackData::failure(
                              owned->request.aiRole, std::string("Cannot start the request: ") + error.what()));
                      });
}

void AppCommunication::run() {
    CommunicationCallbackData result;
    try {
        // Handlers are tried in order, so the specific types stay above std::exception, which
        // would otherwise take any error derived from it and lose the model name or the wholeLine
        // mark.
        result = perform();
    } catch (const UnavailableModelError& error) {
        result = CommunicationCallbackData::modelUnavailable(request.aiRole, error.what(), error.model());
    } catch (const ModelCannotError& error) {
        result = CommunicationCallbackData::failure(request.aiRole, error.what());
        result.wholeLine = true;
    } catch (const std::exception& error) {
        result = CommunicationCallbackData::failure(request.aiRole, error.what());
    } catch (...) {
        result = CommunicationCallbackData::failure(request.aiRole, "Unexpected error.");
    }
    // Whatever a cancelled exchange failed with, it failed because it was stopped.
    if (result.failed && !result.wasStopped && g_cancellable_is_cancelled(cancellable.get())) {
        // A result that already has wasStopped is left alone, since performStreamedChat may have
        // put the text received so far into it.
        result = CommunicationCallbackData::stopped(request.aiRole);
    }
    // Stopped just as its file was written: a stopped request leaves no file behind.
    if (!result.failed && g_cancellable_is_cancelled(cancellable.get())) {
        if (!result.filePath.empty()) {
            g_unlink(result.filePath.c_str());
        }
        result = CommunicationCallbackData::stopped(request.aiRole);
    }
    // Outside the try block, so a callback that throws cannot lead to a second report. A cancel
    // that arrives after the checks above no longer changes the result.
    finish(result);
}

CommunicationCallbackData AppCommunication::perform() const {
    if (request.aiRole == AiRole::Speaker) {
        // An empty provider compares unequal to Gemini, so a model without a known provider goes
        // on to the realtime test and, failing that, to the OpenAI request.
        const std::optional<Provider> provider = config.getProviderOfModel(request.aiModel);
        std::string path = provider == Provider::Gemini ? requestGeminiSpeech(request, config, cancellable.get())
                           : isRealtimeSpeechModel(request.aiModel, provider)
                               ? requestRealtimeSpeech(request, config, cancellable.get())
                               : requestOpenAISpeech(request, config, cancellable.get());
        return CommunicationCallbackData::answer(request.aiRole, "Audio generated", "", path);
    }
    if (request.aiRole == AiRole::ImageGeneration) {
        ImageResult image = requestImage(request, config, cancellable.get());
        // This failure comes back as a value, not an exception, yet run still turns it into a
        // stopped result if the request was cancelled.
        if (image.failed) {
            return CommunicationCallbackData::failure(request.aiRole, image.message);
        }
        CommunicationCallbackData result =
            CommunicationCallbackData::answer(request.aiRole, image.message, "", image.filePath);
        result.leftOutOptions = std::move(image.leftOut);
        return result;
    }
    // performStreamedChat calls onPartial without testing it, so this check has to come first.
    if (onPartial && config.getStreamAnswers()) {
        return performStreamedChat();
    }
    ChatAnswer answer = requestChatAnswer(request, config, cancellable.get());
    if (!answer.cutReason.empty()) {
        return CommunicationCallbackData::cut(request.aiRole, std::move(answer.output), std::move(answer.addition),
                                              std::move(answer.cutReason));
    }
    return CommunicationCallbackData::answer(request.aiRole, std::move(answer.output), std::move(answer.addition));
}

// The partial texts are passed as string views, which own nothing; a receiver that keeps them
// needs its own copy.
CommunicationCallbackData AppCommunication::performStreamedChat() const {
    StreamedChatResult streamed = requestChatStreamed(
        request, config,
        [this](std::string_view output, std::string_view addition) { onPartial(request.aiRole, output, addition); },
        cancellable.get());
    switch (streamed.end) {
    case StreamedChatResult::End::Stopped:
        return CommunicationCallbackData::stopped(request.aiRole, std::move(streamed.output),
                                                  std::move(streamed.addition));
    case StreamedChatResult::End::Cut:
        return CommunicationCallbackData::cut(request.aiRole, std::move(streamed.output), std::move(streamed.addition),
                                              std::move(streamed.reason));
    case StreamedChatResult::End::Complete:
        // Leaves the switch for the plain answer below.
        break;
    }
    return CommunicationCallbackData::answer(request.aiRole, std::move(streamed.output), std::move(streamed.addition));
}

// An exception that escapes a thread's function calls std::terminate, so everything is swallowed
// here.
void AppCommunication::finish(const CommunicationCallbackData& result) {
    try {
        onResult(result);
    } catch (...) {
        // The receiver's failure must not end the process.
    }
}
