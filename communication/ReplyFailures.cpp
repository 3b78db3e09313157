#include "communication/ReplyFailures.h"

#include "communication/JsonReply.h"
#include "text/ProviderTraits.h"

#include <glib.h>

namespace {

bool hasText(const char* text) {
    return text != nullptr && *text != '\0';
}

// Whether any part of the candidate's content has text.
bool candidateHasText(JsonObject* candidate) {
    JsonArray* parts = arrayMember(objectMember(candidate, "content"), "parts");
    const guint count = parts != nullptr ? json_array_get_length(parts) : 0;
    for (guint index = 0; index < count; ++index) {
        if (hasText(stringMember(objectElement(parts, index), "text"))) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> geminiReason(JsonObject* root) {
    const char* blocked = stringMember(objectMember(root, "promptFeedback"), "blockReason");
    JsonObject* candidate = objectElement(arrayMember(root, "candidates"), 0);
    if (hasText(blocked) && !candidateHasText(candidate)) {
        return std::string("The service blocked the request (") + blocked + ").";
    }
    const char* finish = stringMember(candidate, "finishReason");
    if (hasText(finish) && g_strcmp0(finish, "STOP") != 0 && !candidateHasText(candidate)) {
        return std::string("The service ended the answer before any text (") + finish + ").";
    }
    return std::nullopt;
}

std::optional<std::string> anthropicReason(JsonObject* root) {
    if (g_strcmp0(stringMember(root, "stop_reason"), "refusal") != 0) {
        return std::nullopt;
    }
    JsonArray* content = arrayMember(root, "content");
    const guint count = content != nullptr ? json_array_get_length(content) : 0;
    for (guint index = 0; index < count; ++index) {
        if (hasText(stringMember(objectElement(content, index), "text"))) {
            return std::nullopt;
        }
    }
    return std::string("The model refused to answer (refusal).");
}

} // namespace

std::optional<std::string> noAnswerReason(const std::string& provider, JsonObject* root) {
    if (root == nullptr) {
        return std::nullopt;
    }
    if (isProvider(provider, Provider::Gemini)) {
        return geminiReason(root);
    }
    if (isProvider(provider, Provider::Anthropic)) {
        return anthropicReason(root);
    }
    return std::nullopt;
}
