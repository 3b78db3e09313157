#include "communication/AppCommunication.h"

#include "communication/ChatProviders.h"
#include "communication/ImageRequest.h"
#include "communication/SpeechRequest.h"

#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

std::atomic<int> AppCommunication::liveWorkers{0};

AppCommunication::AppCommunication(CommunicationRequestData request, CommunicationCallback onResult,
                                   GCancellable* cancellable)
    : request(std::move(request)), onResult(std::move(onResult)),
      cancellable(cancellable != nullptr ? G_CANCELLABLE(g_object_ref(cancellable)) : nullptr) {
    if (!this->onResult) {
        if (this->cancellable != nullptr) {
            g_object_unref(this->cancellable);
        }
        throw std::invalid_argument("AppCommunication needs a result callback");
    }
    ++liveWorkers;
}

AppCommunication::~AppCommunication() {
    if (cancellable != nullptr) {
        g_object_unref(cancellable);
    }
    --liveWorkers;
}

int AppCommunication::liveCount() {
    return liveWorkers.load();
}

void AppCommunication::start(std::unique_ptr<AppCommunication> job) {
    // Shared with the thread's callable, so the job is still here to report a thread that cannot start.
    std::shared_ptr<AppCommunication> owned = std::move(job);
    try {
        std::thread([owned] { owned->run(); }).detach();
    } catch (const std::system_error& error) {
        owned->finish(CommunicationCallbackData::failure(owned->request.aiRole,
                                                         std::string("Cannot start the request: ") + error.what()));
    }
}

void AppCommunication::run() {
    CommunicationCallbackData result;
    try {
        result = perform();
    } catch (const std::exception& error) {
        result = CommunicationCallbackData::failure(request.aiRole, error.what());
    } catch (...) {
        result = CommunicationCallbackData::failure(request.aiRole, "Unexpected error.");
    }
    finish(result);
}

CommunicationCallbackData AppCommunication::perform() const {
    if (request.aiRole == "speaker") {
        std::string path = config.getProviderOfModel(request.aiModel) == "google_gemini"
                               ? requestGeminiSpeech(request, config, cancellable)
                               : requestOpenAISpeech(request, config, cancellable);
        return CommunicationCallbackData::answer(request.aiRole, "Audio generated", "", path);
    }
    if (request.aiRole == "image_generation") {
        ImageResult image = requestImage(request, config, cancellable);
        return image.failed ? CommunicationCallbackData::failure(request.aiRole, image.message)
                            : CommunicationCallbackData::answer(request.aiRole, image.message, "", image.filePath);
    }
    auto [output, addition] = requestChat(request, config, cancellable);
    return CommunicationCallbackData::answer(request.aiRole, output, addition);
}

void AppCommunication::finish(const CommunicationCallbackData& result) {
    try {
        onResult(result);
    } catch (...) {
        // The receiver's failure must not end the process.
    }
}
