#pragma once

#include "communication/CommunicationData.h"
#include "communication/HttpExchange.h"
#include "communication/JsonBody.h"
#include "config/AppConfig.h"
#include "text/ProviderTraits.h"

#include <gio/gio.h>
#include <optional>
#include <string>
#include <utility>

// Everything postJsonRequest needs for one call.
struct JsonPostRequest {
    std::string url;
    HttpHeaders headers;
    JsonNodeHandle body;
};

struct PreparedChatRequest {
    std::string tagId;  // to split the reply
    std::string apiKey; // as read (blanks around it removed); empty means not configured
    // None when the provider is unknown, the key is unusable (or empty, unless the provider's base address is
    // a local server) or the model id cannot stand in the URL.
    std::optional<JsonPostRequest> request;
    std::optional<Provider> provider; // none when the catalogue names no provider for the model
};

// Whether the answer is asked for as one document or as events while it is written.
enum class ChatDelivery { Whole, Streamed };

// Composes the prompt and prepares the provider's request for the model of the request. Streamed: OpenAI and
// Anthropic bodies end with "stream": true, Gemini calls :streamGenerateContent?alt=sse; Whole leaves the
// request as it always was. Attachments make the user's content parts (AttachmentParts); without them the body is
// a plain text message. Never throws.
PreparedChatRequest buildChatRequest(const CommunicationRequestData& request, const AppConfig& config,
                                     ChatDelivery delivery = ChatDelivery::Whole);

// A text answer, and whether the service ended it before the model had finished.
struct ChatAnswer {
    std::string output;
    std::string addition;
    // "" for a complete answer; else the reason the reply gives (earlyEndReason, e.g. "stop reason max_tokens"),
    // and output and addition are what arrived, as a broken stream leaves them.
    std::string cutReason;
};

// The whole text exchange. Optional members the model refuses are left out (postModelRequest), and a max_tokens
// the model refuses as too large is lowered to its limit (withinOutputLimit). Throws std::runtime_error with
// "Configuration error or API key missing." before any traffic, the texts of postJsonRequest, the one line of a
// model that does not take the attachments (refusingAttachments), or the reason of a reply that the service
// blocked, refused or ended before any text.
ChatAnswer requestChatAnswer(const CommunicationRequestData& request, const AppConfig& config,
                             GCancellable* cancellable = nullptr);

// requestChatAnswer's (output, addition), whether or not the answer was cut off.
std::pair<std::string, std::string> requestChat(const CommunicationRequestData& request, const AppConfig& config,
                                                GCancellable* cancellable = nullptr);

// What requestChatAnswer makes of a successful reply document. Throws std::runtime_error for a blank reply and for
// one that the service blocked, refused or ended before any text.
ChatAnswer chatAnswerOf(const PreparedChatRequest& prepared, const std::string& body);

// The reply text of a provider's document: the first choice (its refusal when it has no content), the text
// blocks of the content joined (thinking left out), or the first candidate part; the whole body when it is not
// JSON or that text is missing or empty. Never throws.
std::string extractReplyText(Provider provider, const std::string& body);
