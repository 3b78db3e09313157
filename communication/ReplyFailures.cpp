/*
 * Turns the stop signals of three providers' JSON replies into short explanations. Each provider
 * has a helper that picks out its abnormal finish value, or null for a normal or absent one, and
 * both public readers build on these helpers. One reader then looks for text and stays silent if
 * it finds some, while the other reports the value regardless. Nothing is kept between calls, so
 * for a stream each event is judged on its own.
 */
#include "communication/ReplyFailures.h"

#include "communication/JsonReply.h"
#include "text/ProviderTraits.h"

#include <glib.h>

#include <initializer_list>

namespace {

// Absent and empty strings are treated alike; a single space already counts as text.
bool hasText(const char* text) {
    return text != nullptr && *text != '\0';
}

bool isOneOf(const char* value, std::initializer_list<const char*> values) {
    for (const char* candidate : values) {
        if (g_strcmp0(value, candidate) == 0) {
            return true;
        }
    }
    return false;
}

std::string endedBeforeText(const char* reason) {
    return std::string("The service ended the answer before any text (") + reason + ").";
}

// Whether any part of the candidate's content has text.
bool candidateHasText(JsonObject* candidate) {
    // Missing content or parts gives a count of 0 and so no text. One part with text is enough,
    // wherever it stands.
    JsonArray* parts = arrayMember(objectMember(candidate, "content"), "parts");
    const guint count = parts != nullptr ? json_array_get_length(parts) : 0;
    for (guint index = 0; index < count; ++index) {
        if (hasText(stringMember(objectElement(parts, index), "text"))) {
            return true;
        }
    }
    return false;
}

// Only the first candidate is read. The comparison is exact, so any non-empty value but "STOP"
// comes back as abnormal.
const char* geminiFinish(JsonObject* root) {
    const char* finish = stringMember(objectElement(arrayMember(root, "candidates"), 0), "finishReason");
    return hasText(finish) && g_strcmp0(finish, "STOP") != 0 ? finish : nullptr;
}

std::optional<std::string> geminiReason(JsonObject* root) {
    const char* blocked = stringMember(objectMember(root, "promptFeedback"), "blockReason");
    JsonObject* candidate = objectElement(arrayMember(root, "candidates"), 0);
    // The block reason comes first because it concerns the request itself. If the candidate has
    // text nonetheless, the finish check below is silent too, as it needs the same lack of text.
    if (hasText(blocked) && !candidateHasText(candidate)) {
        return std::string("The service blocked the request (") + blocked + ").";
    }
    const char* finish = geminiFinish(root);
    if (finish != nullptr && !candidateHasText(candidate)) {
        return endedBeforeText(finish);
    }
    return std::nullopt;
}

const char* anthropicStop(JsonObject* root) {
    const char* stop = stringMember(root, "stop_reason");
    return hasText(stop) && !isOneOf(stop, {"end_turn", "stop_sequence", "tool_use"}) ? stop : nullptr;
}

std::optional<std::string> anthropicReason(JsonObject* root) {
    // The stop reason is settled before the content is looked at, so an empty answer with
    // "end_turn" gives no reason.
    const char* stop = anthropicStop(root);
    if (stop == nullptr) {
        return std::nullopt;
    }
    JsonArray* content = arrayMember(root, "content");
    // A reply or event without a content array runs the loop zero times and counts as having no
    // text.
    const guint count = content != nullptr ? json_array_get_length(content) : 0;
    for (guint index = 0; index < count; ++index) {
        JsonObject* block = objectElement(content, index);
        if (isAnswerTextBlock(block) && hasText(stringMember(block, "text"))) {
            return std::nullopt;
        }
    }
    // A refusal gets its own wording, since here the model declined rather than being cut short.
    if (g_strcmp0(stop, "refusal") == 0) {
        return std::string("The model refused to answer (refusal).");
    }
    return endedBeforeText(stop);
}

const char* openAIFinish(JsonObject* root) {
    const char* finish = stringMember(objectElement(arrayMember(root, "choices"), 0), "finish_reason");
    // Tool and function calls are normal ends that may carry no text, so they must not be reported
    // as failures.
    return hasText(finish) && !isOneOf(finish, {"stop", "tool_calls", "function_call"}) ? finish : nullptr;
}

std::optional<std::string> openAIReason(JsonObject* root) {
    const char* finish = openAIFinish(root);
    if (finish == nullptr) {
        return std::nullopt;
    }
    JsonObject* choice = objectElement(arrayMember(root, "choices"), 0);
    // A whole reply has a message, a stream event a delta.
    for (const char* holder : {"message", "delta"}) {
        JsonObject* message = objectMember(choice, holder);
        // Refusal text counts as an answer too: the user has something to read, so no reason is
        // given.
        if (hasText(stringMember(message, "content")) || hasText(stringMember(message, "refusal"))) {
            return std::nullopt;
        }
    }
    return endedBeforeText(finish);
}

} // namespace

// The switch names each provider without a default, so a compiler that checks enum switches can
// point out a newly added one. The return after it covers values outside the enumeration.
std::optional<std::string> noAnswerReason(Provider provider, JsonObject* root) {
    if (root == nullptr) {
        return std::nullopt;
    }
    switch (provider) {
    case Provider::Gemini:
        return geminiReason(root);
    case Provider::Anthropic:
        return anthropicReason(root);
    case Provider::OpenAI:
        return openAIReason(root);
    }
    return std::nullopt;
}

// Differs from noAnswerReason when there is text: an OpenAI choice with content and finish_reason
// "length" gives nothing there, but "finish reason length" here.
std::optional<std::string> earlyEndReason(Provider provider, JsonObject* root) {
    if (root == nullptr) {
        return std::nullopt;
    }
    switch (provider) {
    case Provider::Gemini: {
        const char* blocked = stringMember(objectMember(root, "promptFeedback"), "blockReason");
        // A block reason hides a finish reason in the same reply; only one is reported.
        if (hasText(blocked)) {
            return std::string("block reason ") + blocked;
        }
        const char* finish = geminiFinish(root);
        return finish != nullptr ? std::optional<std::string>(std::string("finish reason ") + finish) : std::nullopt;
    }
    case Provider::Anthropic: {
        const char* stop = anthropicStop(root);
        return stop != nullptr ? std::optional<std::string>(std::string("stop reason ") + stop) : std::nullopt;
    }
    case Provider::OpenAI: {
        const char* finish = openAIFinish(root);
        return finish != nullptr ? std::optional<std::string>(std::string("finish reason ") + finish) : std::nullopt;
    }
    }
    return std::nullopt;
}

bool isAnswerTextBlock(JsonObject* block) {
    const char* type = stringMember(block, "type");
    // A missing type is accepted as text, but a missing block is not.
    return block != nullptr && (type == nullptr || g_strcmp0(type, "text") == 0);
}
