/*
 * Translates one server-sent event of a chat stream into a ChatStreamEvent that reads the same for
 * all three providers. decodeChatStreamEvent first settles the common cases (the "[DONE]" marker,
 * data without a root object, an error member) and then hands the root to one reader per provider,
 * which fills in the result. Nothing is remembered between events, so joining the texts and
 * keeping track of the end is up to the caller.
 */
#include "communication/ChatStreamEvents.h"

#include "communication/JsonBody.h"
#include "communication/JsonReply.h"
#include "communication/ReplyFailures.h"

#include <glib.h>

namespace {

bool hasText(const char* text) {
    return text != nullptr && *text != '\0';
}

// "<type or status>: <message>" of an error object.
std::string errorReason(JsonObject* error) {
    // The type goes before the status, and the fallbacks end in a fixed sentence, so the reason is
    // never empty: type "overloaded_error" with message "Overloaded" gives "overloaded_error:
    // Overloaded", a message alone gives just the message.
    const char* kind = stringMember(error, "type");
    if (!hasText(kind)) {
        kind = stringMember(error, "status");
    }
    const char* message = stringMember(error, "message");
    if (hasText(kind) && hasText(message)) {
        return std::string(kind) + ": " + message;
    }
    if (hasText(message) || hasText(kind)) {
        return hasText(message) ? message : kind;
    }
    return "the service reported an error";
}

void readOpenAI(JsonObject* root, ChatStreamEvent& meaning) {
    // The lookups are chained without checks in between, which relies on the helpers taking null
    // and handing null on.
    JsonObject* choice = objectElement(arrayMember(root, "choices"), 0);
    JsonObject* delta = objectMember(choice, "delta");
    const char* text = stringMember(delta, "content");
    if (!hasText(text)) {
        text = stringMember(delta, "refusal"); // a refusal comes as text of its own
    }
    if (hasText(text)) {
        meaning.text = text;
    }
    // last stays false here, because the "[DONE]" event is what ends the reading.
    meaning.finished = hasText(stringMember(choice, "finish_reason"));
    meaning.noAnswerReason = noAnswerReason(Provider::OpenAI, root);
    meaning.earlyEnd = earlyEndReason(Provider::OpenAI, root);
}

void readAnthropic(JsonObject* root, const std::string& eventName, ChatStreamEvent& meaning) {
    const char* type = stringMember(root, "type");
    // The type in the data decides; the name of the event stands in only when the data has none.
    const std::string kind = hasText(type) ? type : eventName;
    if (kind == "content_block_delta") {
        JsonObject* delta = objectMember(root, "delta");
        if (g_strcmp0(stringMember(delta, "type"), "text_delta") == 0 && hasText(stringMember(delta, "text"))) {
            meaning.text = stringMember(delta, "text");
        }
    } else if (kind == "message_delta") {
        JsonObject* delta = objectMember(root, "delta");
        meaning.finished = hasText(stringMember(delta, "stop_reason"));
        // In a stream the stop reason sits in the delta, so the delta and not the root goes to
        // both reason functions.
        meaning.noAnswerReason = noAnswerReason(Provider::Anthropic, delta);
        meaning.earlyEnd = earlyEndReason(Provider::Anthropic, delta);
    } else if (kind == "message_stop") {
        meaning.finished = true;
        meaning.last = true;
    }
}

void readGemini(JsonObject* root, ChatStreamEvent& meaning) {
    JsonObject* candidate = objectElement(arrayMember(root, "candidates"), 0);
    JsonArray* parts = arrayMember(objectMember(candidate, "content"), "parts");
    const guint count = parts != nullptr ? json_array_get_length(parts) : 0;
    for (guint index = 0; index < count; ++index) {
        JsonObject* part = objectElement(parts, index);
        // Thought summaries are not part of the answer.
        JsonNode* thought = part != nullptr ? json_object_get_member(part, "thought") : nullptr;
        // Only a boolean true drops the part. A thought member that is missing, false or of
        // another type leaves its text in the answer.
        if (thought != nullptr && JSON_NODE_HOLDS_VALUE(thought) &&
            json_node_get_value_type(thought) == G_TYPE_BOOLEAN && json_node_get_boolean(thought)) {
            continue;
        }
        const char* text = stringMember(part, "text");
        if (hasText(text)) {
            // Appended, since one event may carry several parts: "Hel" and "lo" give "Hello".
            meaning.text += text;
        }
    }
    // The stream has no end marker: the event with the finish reason is its last, and so is the one event of a
    // blocked request.
    const bool blocked = hasText(stringMember(objectMember(root, "promptFeedback"), "blockReason"));
    meaning.finished = meaning.last = blocked || hasText(stringMember(candidate, "finishReason"));
    meaning.noAnswerReason = noAnswerReason(Provider::Gemini, root);
    meaning.earlyEnd = earlyEndReason(Provider::Gemini, root);
}

} // namespace

ChatStreamEvent decodeChatStreamEvent(Provider provider, const ServerSentEvent& event) {
    ChatStreamEvent meaning;
    // Has to come before the parsing: "[DONE]" is not JSON, so it would leave through the null
    // root below and the end would go unnoticed.
    if (provider == Provider::OpenAI && event.data == "[DONE]") {
        meaning.finished = true;
        meaning.last = true;
        return meaning;
    }
    JsonReply reply(event.data);
    JsonObject* root = reply.rootObject();
    if (root == nullptr) {
        return meaning;
    }
    // Checked before any provider's reader, so an event with an error carries neither text nor a
    // finished mark, only the reason.
    if (JsonObject* error = objectMember(root, "error")) {
        meaning.error = errorReason(error);
        return meaning;
    }
    switch (provider) {
    case Provider::OpenAI:
        readOpenAI(root, meaning);
        break;
    case Provider::Anthropic:
        readAnthropic(root, event.name, meaning);
        break;
    case Provider::Gemini:
        readGemini(root, meaning);
        break;
    }
    // The JSON reader takes octal escapes for raw bytes, so a string member is not always UTF-8.
    meaning.text = makeValidUtf8(meaning.text);
    return meaning;
}
