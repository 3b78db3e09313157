/*
 * Recognises from a service's error code, status and message that a request failed because of its
 * model, with isUnavailableModelReply unpacking an HTTP reply's JSON error and handing code and
 * message to isUnavailableModelError before trying its own 404 rule.
 */
#include "communication/UnavailableModel.h"

#include "communication/JsonReply.h"
#include "config/TextHelpers.h"

#include <glib.h>

#include <string_view>

UnavailableModelError::UnavailableModelError(const std::string& modelId)
    : std::runtime_error("The model " + modelId +
                         " is shut down or unknown to the service. Choose another under Settings → AI models "
                         "(“Choose from the provider's list”)."),
      modelId(modelId) {}

bool isUnavailableModelError(const char* code, const char* message, const std::string& modelId) {
    // An empty id is found at position 0 of any message, so it would pass the name test below.
    if (modelId.empty()) {
        return false;
    }
    if (g_strcmp0(code, "model_not_found") == 0) {
        return true;
    }
    // Without the model's name the error may be about anything else the request names (a voice, a file).
    if (message == nullptr || std::string_view(message).find(modelId) == std::string_view::npos) {
        return false;
    }
    // Only the wording is compared without regard to case; the id above must match exactly.
    const std::string lower = asciiLower(message);
    for (const char* says : {"does not exist", "has been deprecated", "has been shut down", "is not found"}) {
        if (lower.find(says) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool isUnavailableModelReply(const HttpReply& reply, const std::string& modelId) {
    if (reply.status < 400 || reply.status > 499 || modelId.empty()) {
        return false;
    }
    JsonReply document(reply.body);
    JsonObject* error = objectMember(document.rootObject(), "error");
    const char* message = stringMember(error, "message");
    if (isUnavailableModelError(stringMember(error, "code"), message, modelId)) {
        return true;
    }
    // A 404 needs none of the phrases above: the error's status or type replaces them, but the
    // message must still name the model.
    return reply.status == 404 && message != nullptr &&
           std::string_view(message).find(modelId) != std::string_view::npos &&
           (g_strcmp0(stringMember(error, "status"), "NOT_FOUND") == 0 ||
            g_strcmp0(stringMember(error, "type"), "not_found_error") == 0);
}
