#include "communication/ChatProviders.h"

#include "text/ProviderTraits.h"

#include "communication/ChatPrompt.h"
#include "communication/JsonReply.h"
#include "communication/RefusedMembers.h"
#include "communication/ReplyFailures.h"
#include "communication/ReplySplitter.h"
#include "communication/ServiceEndpoints.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The sampling ranges the services accept.
constexpr double openAIMaxTemperature = 2.0;
constexpr double anthropicMaxTemperature = 1.0;
constexpr double geminiMaxTemperature = 2.0;

// Closes the body object, asking for events when the answer is streamed.
void endBody(JsonBodyBuilder& body, ChatDelivery delivery) {
    if (delivery == ChatDelivery::Streamed) {
        body.booleanMember("stream", true);
    }
    body.endObject();
}

JsonNodeHandle openAIBody(const std::string& model, const ChatPrompt& prompt, ChatDelivery delivery) {
    JsonBodyBuilder body;
    body.beginObject()
        .stringMember("model", model)
        .doubleMember("temperature", std::clamp(prompt.temperature, 0.0, openAIMaxTemperature));
    body.beginArrayMember("messages");
    body.beginObject().stringMember("role", "system").stringMember("content", prompt.systemInstruction).endObject();
    body.beginObject().stringMember("role", "user").stringMember("content", prompt.userContent).endObject();
    body.endArray();
    endBody(body, delivery);
    return body.finish();
}

JsonNodeHandle anthropicBody(const std::string& model, const ChatPrompt& prompt, ChatDelivery delivery) {
    JsonBodyBuilder body;
    body.beginObject()
        .stringMember("model", model)
        .integerMember("max_tokens", 4096)
        .doubleMember("temperature", std::clamp(prompt.temperature, 0.0, anthropicMaxTemperature))
        .stringMember("system", prompt.systemInstruction);
    body.beginArrayMember("messages");
    body.beginObject().stringMember("role", "user").stringMember("content", prompt.userContent).endObject();
    body.endArray();
    endBody(body, delivery);
    return body.finish();
}

JsonNodeHandle geminiBody(const ChatPrompt& prompt) {
    JsonBodyBuilder body;
    body.beginObject();
    // parts is a repeated field: strict servers refuse a single object there.
    body.beginObjectMember("system_instruction").beginArrayMember("parts");
    body.beginObject().stringMember("text", prompt.systemInstruction).endObject();
    body.endArray().endObject();
    body.beginArrayMember("contents").beginObject().beginArrayMember("parts");
    body.beginObject().stringMember("text", prompt.userContent).endObject();
    body.endArray().endObject().endArray();
    body.beginObjectMember("generationConfig")
        .doubleMember("temperature", std::clamp(2 * prompt.temperature, 0.0, geminiMaxTemperature));
    body.endObject();
    body.endObject();
    return body.finish();
}

std::optional<JsonPostRequest> prepare(const CommunicationRequestData& request, const AppConfig& config,
                                       const std::string& provider, const std::string& key, const ChatPrompt& prompt,
                                       ChatDelivery delivery) {
    if (isProvider(provider, Provider::OpenAI)) {
        return JsonPostRequest{getOpenAIBaseUrl(config) + "/v1/chat/completions", makeOpenAIHeaders(key),
                               openAIBody(request.aiModel, prompt, delivery)};
    }
    if (isProvider(provider, Provider::Anthropic)) {
        return JsonPostRequest{getAnthropicBaseUrl(config) + "/v1/messages", makeAnthropicHeaders(key),
                               anthropicBody(request.aiModel, prompt, delivery)};
    }
    const bool streamed = delivery == ChatDelivery::Streamed;
    auto url = makeGoogleModelUrl(config, request.aiModel, streamed ? "streamGenerateContent" : "generateContent");
    if (!url) {
        return std::nullopt;
    }
    return JsonPostRequest{streamed ? *url + "?alt=sse" : *url, makeGeminiHeaders(key), geminiBody(prompt)};
}

} // namespace

PreparedChatRequest buildChatRequest(const CommunicationRequestData& request, const AppConfig& config,
                                     ChatDelivery delivery) {
    PreparedChatRequest prepared;
    ChatPrompt prompt = composeChatPrompt(request, config);
    prepared.tagId = prompt.tagId;
    prepared.provider = config.getProviderOfModel(request.aiModel);
    const std::string keyName = getApiKeyName(prepared.provider);
    if (keyName.empty()) {
        return prepared;
    }
    // A key pasted with a line break around it is still the key.
    prepared.apiKey = trimText(config.getApiKey(keyName, KeyringAccess::AskToUnlock));
    const bool keyless = prepared.apiKey.empty() && isLoopbackBaseUrl(getProviderBaseUrl(config, prepared.provider));
    if (!keyless && !isUsableApiKey(prepared.apiKey)) {
        return prepared;
    }
    auto post = prepare(request, config, prepared.provider, prepared.apiKey, prompt, delivery);
    if (post && g_uri_is_valid(post->url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        prepared.request = std::move(post);
    }
    return prepared;
}

std::pair<std::string, std::string> requestChat(const CommunicationRequestData& request, const AppConfig& config,
                                                GCancellable* cancellable) {
    PreparedChatRequest prepared = buildChatRequest(request, config);
    if (!prepared.request) {
        throw std::runtime_error("Configuration error or API key missing.");
    }
    const JsonPostRequest& post = *prepared.request;
    const std::string body = postModelRequest(post.url, post.headers, post.body.get(), prepared.provider,
                                              request.aiModel, getHttpTimeoutSeconds(config), cancellable)
                                 .body;
    return chatAnswerOf(prepared, body);
}

std::pair<std::string, std::string> chatAnswerOf(const PreparedChatRequest& prepared, const std::string& body) {
    if (isBlankReply(body)) {
        throw std::runtime_error(kEmptyReplyMessage);
    }
    if (auto reason = noAnswerReason(prepared.provider, JsonReply(body).rootObject())) {
        throw std::runtime_error(*reason);
    }
    return splitReply(extractReplyText(prepared.provider, body), prepared.tagId);
}

std::string extractReplyText(const std::string& provider, const std::string& body) {
    JsonReply reply(body);
    JsonObject* root = reply.rootObject();
    const char* text = nullptr;
    if (isProvider(provider, Provider::OpenAI)) {
        JsonObject* message = objectMember(objectElement(arrayMember(root, "choices"), 0), "message");
        text = stringMember(message, "content");
        if (text == nullptr || *text == '\0') {
            // A refusal comes as text of its own, with no content.
            text = stringMember(message, "refusal");
        }
    } else if (isProvider(provider, Provider::Anthropic)) {
        text = stringMember(objectElement(arrayMember(root, "content"), 0), "text");
    } else if (isProvider(provider, Provider::Gemini)) {
        JsonObject* content = objectMember(objectElement(arrayMember(root, "candidates"), 0), "content");
        text = stringMember(objectElement(arrayMember(content, "parts"), 0), "text");
    }
    if (text == nullptr || *text == '\0') {
        return body;
    }
    return text;
}
