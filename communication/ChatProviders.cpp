/*
 * Turns a chat request into one HTTP POST for the model's provider, and the service's reply into
 * output and addition texts. buildChatRequest gathers prompt, provider and key, and leaves the
 * request unset when one of the steps fails; requestChatAnswer sends it through a chain of
 * senders, and chatAnswerOf reads the body that comes back. PreparedChatRequest carries the tag
 * identifier from the prompt to the splitting, so a reply must be read with the same object that
 * produced its request.
 */
#include "communication/ChatProviders.h"

#include "communication/AttachmentParts.h"
#include "communication/AttachmentRefusal.h"
#include "communication/ChatPrompt.h"
#include "communication/JsonBody.h"
#include "communication/JsonReply.h"
#include "communication/OutputTokenLimits.h"
#include "communication/RefusedMembers.h"
#include "communication/ReplyFailures.h"
#include "communication/ReplySplitter.h"
#include "communication/ServiceEndpoints.h"
#include "communication/StreamingReplySplitter.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The sampling ranges the services accept.
constexpr double openAIMaxTemperature = 2.0;
constexpr double anthropicMaxTemperature = 1.0;
constexpr double geminiMaxTemperature = 2.0;

// Closes the body object, asking for events when the answer is streamed.
void endBody(JsonBodyBuilder& body, ChatDelivery delivery) {
    // Used for OpenAI and Anthropic; Gemini is asked for a stream through its URL instead.
    if (delivery == ChatDelivery::Streamed) {
        body.booleanMember("stream", true);
    }
    body.endObject();
}

// The user's message: plain text as always, or an array of parts when pictures or documents go with it.
JsonNodeHandle openAIBody(const std::string& model, const ChatPrompt& prompt,
                          const std::vector<Attachment>& attachments, ChatDelivery delivery) {
    JsonBodyBuilder body;
    body.beginObject()
        .stringMember("model", model)
        .doubleMember("temperature", std::clamp(prompt.temperature, 0.0, openAIMaxTemperature));
    body.beginArrayMember("messages");
    // Here the system instruction is a message of its own ahead of the user's, while the other two
    // services take it as a separate member of the body.
    body.beginObject().stringMember("role", "system").stringMember("content", prompt.systemInstruction).endObject();
    body.beginObject().stringMember("role", "user");
    if (attachments.empty()) {
        body.stringMember("content", prompt.userContent);
    } else {
        body.beginArrayMember("content");
        addOpenAIContentParts(body, prompt.userContent, attachments);
        body.endArray();
    }
    body.endObject();
    body.endArray();
    endBody(body, delivery);
    return body.finish();
}

// max_tokens goes into every body because this API requires it. The temperature range is half that
// of the others, so a configured 1.5 is sent as 1.0.
JsonNodeHandle anthropicBody(const std::string& model, const ChatPrompt& prompt,
                             const std::vector<Attachment>& attachments, ChatDelivery delivery) {
    JsonBodyBuilder body;
    body.beginObject()
        .stringMember("model", model)
        .integerMember("max_tokens", outputTokensFor(model))
        .doubleMember("temperature", std::clamp(prompt.temperature, 0.0, anthropicMaxTemperature))
        .stringMember("system", prompt.systemInstruction);
    body.beginArrayMember("messages");
    body.beginObject().stringMember("role", "user");
    if (attachments.empty()) {
        body.stringMember("content", prompt.userContent);
    } else {
        body.beginArrayMember("content");
        addAnthropicContentBlocks(body, prompt.userContent, attachments);
        body.endArray();
    }
    body.endObject();
    body.endArray();
    endBody(body, delivery);
    return body.finish();
}

// Neither the model name nor the choice of streaming appears in this body; prepare puts both into
// the URL.
JsonNodeHandle geminiBody(const ChatPrompt& prompt, const std::vector<Attachment>& attachments) {
    JsonBodyBuilder body;
    body.beginObject();
    // parts is a repeated field: strict servers refuse a single object there.
    body.beginObjectMember("system_instruction").beginArrayMember("parts");
    body.beginObject().stringMember("text", prompt.systemInstruction).endObject();
    body.endArray().endObject();
    body.beginArrayMember("contents").beginObject().beginArrayMember("parts");
    addGeminiInlineParts(body, attachments);
    body.beginObject().stringMember("text", prompt.userContent).endObject();
    body.endArray().endObject().endArray();
    // The configured temperature is doubled before it is clamped: 0.7 goes out as 1.4, while 1.5
    // becomes 3.0 and is cut to 2.0.
    body.beginObjectMember("generationConfig")
        .doubleMember("temperature", std::clamp(2 * prompt.temperature, 0.0, geminiMaxTemperature));
    body.endObject();
    body.endObject();
    return body.finish();
}

std::optional<JsonPostRequest> prepare(const CommunicationRequestData& request, const AppConfig& config,
                                       Provider provider, const std::string& key, const ChatPrompt& prompt,
                                       ChatDelivery delivery) {
    switch (provider) {
    case Provider::OpenAI:
        return JsonPostRequest{getOpenAIBaseUrl(config) + "/v1/chat/completions", makeOpenAIHeaders(key),
                               openAIBody(request.aiModel, prompt, request.attachments, delivery)};
    case Provider::Anthropic:
        return JsonPostRequest{getAnthropicBaseUrl(config) + "/v1/messages", makeAnthropicHeaders(key),
                               anthropicBody(request.aiModel, prompt, request.attachments, delivery)};
    case Provider::Gemini:
        // Handled after the switch, because this URL may fail to be formed and the result is then
        // nullopt.
        break;
    }
    const bool streamed = delivery == ChatDelivery::Streamed;
    auto url = makeGoogleModelUrl(config, request.aiModel, streamed ? "streamGenerateContent" : "generateContent");
    if (!url) {
        return std::nullopt;
    }
    // With alt=sse the stream comes as server-sent events; without it the service would answer
    // with a JSON array.
    return JsonPostRequest{streamed ? *url + "?alt=sse" : *url, makeGeminiHeaders(key),
                           geminiBody(prompt, request.attachments)};
}

} // namespace

// An unknown provider, an unusable key or an invalid URL each return with request unset, so
// callers must test it before use. The tag identifier and the provider are filled in first and are
// there even when the key or the URL fails.
PreparedChatRequest buildChatRequest(const CommunicationRequestData& request, const AppConfig& config,
                                     ChatDelivery delivery) {
    PreparedChatRequest prepared;
    ChatPrompt prompt = composeChatPrompt(request, config);
    prepared.tagId = prompt.tagId;
    prepared.provider = config.getProviderOfModel(request.aiModel);
    if (!prepared.provider) {
        return prepared;
    }
    const Provider provider = *prepared.provider;
    // A key pasted with a line break around it is still the key.
    prepared.apiKey = trimText(config.getApiKey(getApiKeyName(provider), KeyringAccess::AskToUnlock));
    // A service on this machine may run without a key, so an empty one is let through for a
    // loopback address. A key that is given must be usable even there.
    const bool keyless = prepared.apiKey.empty() && isLoopbackBaseUrl(getProviderBaseUrl(config, provider));
    if (!keyless && !isUsableApiKey(prepared.apiKey)) {
        return prepared;
    }
    auto post = prepare(request, config, provider, prepared.apiKey, prompt, delivery);
    // The URL is built on a base address from the configuration, so it is checked as a whole
    // before it counts as a request.
    if (post && g_uri_is_valid(post->url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        prepared.request = std::move(post);
    }
    return prepared;
}

ChatAnswer requestChatAnswer(const CommunicationRequestData& request, const AppConfig& config,
                             GCancellable* cancellable) {
    PreparedChatRequest prepared = buildChatRequest(request, config);
    if (!prepared.request || !prepared.provider) {
        throw std::runtime_error("Configuration error or API key missing.");
    }
    const JsonPostRequest& post = *prepared.request;
    const unsigned timeout = getHttpTimeoutSeconds(config);
    // The refusal check sits closest to the network: it examines each reply before
    // withinOutputLimit gets it, and throws instead of returning a refused one. The inner lambda
    // sends the node it is handed, not post.body, so an outer layer may pass a different body. It
    // refers to locals of this function and must not be kept beyond it.
    const ModelRequestSender send = refusingAttachments(
        request, [&](JsonNode* sent) { return sendJsonRequest(post.url, post.headers, sent, timeout, cancellable); });
    const std::string body = sendModelRequest(post.headers, post.body.get(), *prepared.provider, request.aiModel,
                                              withinOutputLimit(request.aiModel, send))
                                 .body;
    return chatAnswerOf(prepared, body);
}

std::pair<std::string, std::string> requestChat(const CommunicationRequestData& request, const AppConfig& config,
                                                GCancellable* cancellable) {
    // The reason for an early end is dropped here; callers that need it use requestChatAnswer.
    ChatAnswer answer = requestChatAnswer(request, config, cancellable);
    return {std::move(answer.output), std::move(answer.addition)};
}

// A blank body or a stated reason for no answer throws, while an answer that was cut short is
// still returned, with the reason as its third value.
ChatAnswer chatAnswerOf(const PreparedChatRequest& prepared, const std::string& body) {
    if (!prepared.provider) {
        throw std::runtime_error("Configuration error or API key missing.");
    }
    if (isBlankReply(body)) {
        throw std::runtime_error(kEmptyReplyMessage);
    }
    JsonReply reply(body);
    // Has to come before extractReplyText, which hands back the whole body when it finds no text;
    // the raw JSON would otherwise pass for the answer.
    if (auto reason = noAnswerReason(*prepared.provider, reply.rootObject())) {
        throw std::runtime_error(*reason);
    }
    const std::string text = extractReplyText(*prepared.provider, body);
    if (auto early = earlyEndReason(*prepared.provider, reply.rootObject())) {
        // Split as a stream that broke off there, so both deliveries show the same.
        StreamingReplySplitter splitter(prepared.tagId);
        // The text is fed as a single piece, and partial then gives what has arrived without
        // waiting for the closing tags.
        splitter.feed(text);
        auto [output, addition] = splitter.partial();
        return {std::move(output), std::move(addition), std::move(*early)};
    }
    // A complete answer is split in one go, and its empty third value tells the caller that
    // nothing was cut short.
    auto [output, addition] = splitReply(text, prepared.tagId);
    return {std::move(output), std::move(addition), {}};
}

// Gives the text with the reply tags still in it. When the expected members are absent or empty,
// the body itself is returned unchanged, so the caller has what the service sent.
std::string extractReplyText(Provider provider, const std::string& body) {
    JsonReply reply(body);
    JsonObject* root = reply.rootObject();
    std::string text;
    switch (provider) {
    case Provider::OpenAI: {
        JsonObject* message = objectMember(objectElement(arrayMember(root, "choices"), 0), "message");
        const char* content = stringMember(message, "content");
        if (content == nullptr || *content == '\0') {
            // A refusal comes as text of its own, with no content.
            content = stringMember(message, "refusal");
        }
        text = content != nullptr ? content : "";
        break;
    }
    case Provider::Anthropic: {
        // Thinking models put their thinking blocks (text empty or summarised) before the answer's text blocks.
        JsonArray* content = arrayMember(root, "content");
        const guint count = content != nullptr ? json_array_get_length(content) : 0;
        // Answer blocks are joined without a separator: a thinking block followed by "Hel" and
        // "lo" gives "Hello".
        for (guint index = 0; index < count; ++index) {
            JsonObject* block = objectElement(content, index);
            const char* piece = isAnswerTextBlock(block) ? stringMember(block, "text") : nullptr;
            text += piece != nullptr ? piece : "";
        }
        break;
    }
    case Provider::Gemini: {
        JsonObject* content = objectMember(objectElement(arrayMember(root, "candidates"), 0), "content");
        const char* part = stringMember(objectElement(arrayMember(content, "parts"), 0), "text");
        text = part != nullptr ? part : "";
        break;
    }
    }
    // The JSON reader takes octal escapes for raw bytes, so a string member is not always UTF-8.
    return text.empty() ? body : makeValidUtf8(text);
}
