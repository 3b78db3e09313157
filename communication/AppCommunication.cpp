#include "communication/AppCommunication.h"

#include "communication/ChatProviders.h"
#include "communication/ImageRequest.h"
#include "communication/SpeechRequest.h"

#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

std::atomic<int> AppCommunication::liveWorkers{0};

AppCommunication::AppCommunication(CommunicationRequestData request, CommunicationCallback onResult)
    : request(std::move(request)), onResult(std::move(onResult)) {
    if (!this->onResult) {
        throw std::invalid_argument("AppCommunication needs a result callback");
    }
    ++liveWorkers;
}

AppCommunication::~AppCommunication() {
    --liveWorkers;
}

int AppCommunication::liveCount() {
    return liveWorkers.load();
}

void AppCommunication::start() {
    // The thread object is local: once the worker runs, start() touches nothing of this object any more,
    // so the worker may delete it at any moment.
    try {
        std::thread([this] { run(); }).detach();
    } catch (const std::system_error& error) {
        finish(CommunicationCallbackData::failure(request.aiRole,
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
                               ? requestGeminiSpeech(request, config)
                               : requestOpenAISpeech(request, config);
        return CommunicationCallbackData::answer(request.aiRole, "Audio generated", "", path);
    }
    if (request.aiRole == "image_generation") {
        ImageResult image = requestImage(request, config);
        return image.failed ? CommunicationCallbackData::failure(request.aiRole, image.message)
                            : CommunicationCallbackData::answer(request.aiRole, image.message, "", image.filePath);
    }
    auto [output, addition] = requestChat(request, config);
    return CommunicationCallbackData::answer(request.aiRole, output, addition);
}

void AppCommunication::finish(const CommunicationCallbackData& result) {
    try {
        onResult(result);
    } catch (...) {
        // The receiver's failure must not keep this object alive or end the process.
    }
    delete this;
}
