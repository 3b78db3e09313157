#pragma once

#include "communication/HttpExchange.h"

#include <stdexcept>
#include <string>

// A request failed because the service no longer offers its model (shut down) or does not know it. The window
// words it in the interface language from the model id; what() is the same line in English.
class UnavailableModelError : public std::runtime_error {
public:
    explicit UnavailableModelError(const std::string& modelId);
    const std::string& model() const { return modelId; }

private:
    std::string modelId;
};

// Whether a failed reply says that the model is shut down or unknown: OpenAI's code model_not_found, or a
// message that names the model and says it "does not exist" or "has been deprecated", or a 404 naming the
// model (Gemini's NOT_FOUND, Anthropic's not_found_error).
bool isUnavailableModelReply(const HttpReply& reply, const std::string& modelId);

// The same for an error the service sent otherwise (an event on a socket): its code and message, either may be
// nullptr.
bool isUnavailableModelError(const char* code, const char* message, const std::string& modelId);
