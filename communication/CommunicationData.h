#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

// Everything one request needs, gathered from the main window's form and moved into the worker.
// All texts are UTF-8. Fields 10 to 18 matter only to image requests, 4, 8 and 9 only to text requests.
struct CommunicationRequestData {
    std::string aiRole;              // role id: "speaker", "image_generation", or a text role
    std::string aiModel;             // the model id sent to the provider
    std::string interfaceLanguage;   // name of the interface language, as listed in its drop-down
    std::string translationLanguage; // target language of the translator
    std::string ttsVoice;            // voice id for speech
    std::string userText;            // text roles: the user text; speaker: the text to speak
    std::string userMessage;         // text roles: the current message; speaker: instruction; image: prompt
    std::string chatHistory;         // empty when the chat context is off
    std::string attachedFilesText;   // contents of the attached files, already joined
    std::string imageSize;
    std::string imageQuality;
    std::string imageStyle;
    std::string imageBackground;
    std::string imageFormat; // png, jpeg, webp, ...
    std::string imagenAspectRatio;
    bool imagenWatermark = false;
    std::int32_t imagenCompressionQuality = 0;
    std::int32_t outputCompression = 0;
};

// The outcome of one request: an answer, or a failure whose message is in text.
struct CommunicationCallbackData {
    std::string aiRole;   // copy of the request's role id
    std::string text;     // reply output, a status message, or the error message
    std::string addition; // text roles: the explanation; "" for speech, images and failures
    std::string filePath; // the audio or image file written, or ""
    bool failed = false;

    static CommunicationCallbackData answer(std::string role, std::string text, std::string addition = {},
                                            std::string filePath = {}) {
        return {std::move(role), std::move(text), std::move(addition), std::move(filePath), false};
    }
    static CommunicationCallbackData failure(std::string role, std::string message) {
        return {std::move(role), std::move(message), {}, {}, true};
    }
};

// Called once per request, on the worker thread: it must not touch widgets.
using CommunicationCallback = std::function<void(const CommunicationCallbackData&)>;
