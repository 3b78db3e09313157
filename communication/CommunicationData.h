#pragma once

#include "communication/Attachment.h"
#include "text/RoleTraits.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Everything one request needs, gathered from the main window's form and moved into the worker.
// All texts are UTF-8. Fields 10 to 18 matter only to image requests, 4, 8 and 9 only to text requests.
struct CommunicationRequestData {
    AiRole aiRole = AiRole::CustomRole;
    std::string aiModel;             // the model id sent to the provider
    std::string interfaceLanguage;   // name of the interface language, as listed in its drop-down
    std::string translationLanguage; // target language of the translator
    std::string ttsVoice;            // voice id for speech
    std::string userText;            // text roles: the user text; speaker: the text to speak
    std::string userMessage;         // text roles: the current message; speaker: instruction; image: prompt
    std::string chatHistory;         // empty when the chat context is off
    std::string attachedFilesText;   // contents of the attached files, already joined
    std::vector<Attachment>
        attachments; // pictures and PDFs, in the order attached; an image request edits the first picture
    std::string imageSize;
    std::string imageQuality;
    std::string imageStyle;
    std::string imageBackground;
    std::string imageFormat; // png, jpeg, webp, ...
    std::string imagenAspectRatio;
    bool imagenWatermark = false;
    std::int32_t imagenCompressionQuality = 0;
    std::int32_t outputCompression = 0;
    std::string geminiImageSize; // 1K, 2K or 4K; "" leaves it to the model
};

// The outcome of one request: an answer, or a failure whose message is in text. Two failures say more:
//   stopped: the request's cancellable was cancelled (text "Request stopped."); a streamed answer keeps what had
//            arrived in partialOutput and addition.
//   cut:     a streamed answer broke off after some text, or the service ended an answer (whole or streamed)
//            early after some text (a stop or finish reason such as max_tokens); text is that output followed by
//            the mark "(answer cut off: <reason>)", partialOutput the output alone, addition the explanation so
//            far and cutReason the reason.
struct CommunicationCallbackData {
    AiRole aiRole = AiRole::CustomRole; // the request's role
    std::string text;                   // reply output, a status message, or the error message
    std::string addition; // text roles: the explanation (so far, for a cut or stopped answer); "" for the rest
    std::string filePath; // the audio or image file written, or ""
    bool failed = false;
    bool wasStopped = false;
    std::string cutReason;        // "" unless cut
    std::string partialOutput;    // cut or stopped: the output that had arrived
    std::string unavailableModel; // a failure because the service has shut down or does not know this model
    bool wholeLine = false;       // a failure whose text is the line the user reads as it is
    // Image: the options the model refused, as (request member, value asked for); the picture was made without them.
    std::vector<std::pair<std::string, std::string>> leftOutOptions;

    bool isCut() const { return !cutReason.empty(); }

    static CommunicationCallbackData answer(AiRole role, std::string text, std::string addition = {},
                                            std::string filePath = {}) {
        CommunicationCallbackData result;
        result.aiRole = role;
        result.text = std::move(text);
        result.addition = std::move(addition);
        result.filePath = std::move(filePath);
        return result;
    }
    static CommunicationCallbackData failure(AiRole role, std::string message) {
        CommunicationCallbackData result = answer(role, std::move(message));
        result.failed = true;
        return result;
    }
    static CommunicationCallbackData modelUnavailable(AiRole role, std::string message, std::string model) {
        CommunicationCallbackData result = failure(role, std::move(message));
        result.unavailableModel = std::move(model);
        return result;
    }
    static CommunicationCallbackData stopped(AiRole role, std::string partialOutput = {},
                                             std::string partialAddition = {}) {
        CommunicationCallbackData result = failure(role, "Request stopped.");
        result.wasStopped = true;
        result.partialOutput = std::move(partialOutput);
        result.addition = std::move(partialAddition);
        return result;
    }
    static CommunicationCallbackData cut(AiRole role, std::string partialOutput, std::string partialAddition,
                                         std::string reason) {
        CommunicationCallbackData result =
            failure(role, (partialOutput.empty() ? "" : partialOutput + "\n\n") + "(answer cut off: " + reason + ")");
        result.cutReason = std::move(reason);
        result.partialOutput = std::move(partialOutput);
        result.addition = std::move(partialAddition);
        return result;
    }
};

// Called once per request, on the worker thread: it must not touch widgets.
using CommunicationCallback = std::function<void(const CommunicationCallbackData&)>;

// Called on the worker thread while a streamed text answer arrives, with the request's role and the text the
// output pane and the explanation pane gain (either may be empty, never both); the views are valid only during
// the call, so copy what is kept. It must not touch widgets, and should return quickly: the next event waits.
using CommunicationPartialCallback =
    std::function<void(AiRole aiRole, std::string_view outputAppend, std::string_view additionAppend)>;
