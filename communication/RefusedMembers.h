#pragma once

#include "communication/HttpExchange.h"
#include "text/ProviderTraits.h"

#include <gio/gio.h>
#include <json-glib/json-glib.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Services retire request members model by model (a fixed temperature, a format switch that became the
// default). A refused optional member is left out and the request sent again, and the refusal is remembered
// for the rest of the run, so each model pays for it with at most one extra round trip per member.

// The members a request can lose without changing what it asks for, as paths of object members
// ("generationConfig.temperature"). The model, the prompt, the messages, max_tokens, voice and input are
// never among them.
const std::vector<std::string>& optionalRequestMembers();

// The optional member that a 400 reply names, among those the body carries; nothing for any other reply.
// OpenAI names it in error.param (code unsupported_value, unsupported_parameter or unknown_parameter), or, with
// no code, says in error.message that it "is not supported" (naming it in error.param or in the message);
// Anthropic and Gemini name it in error.message.
std::optional<std::string> refusedOptionalMember(Provider provider, const HttpReply& reply, JsonNode* body);

// Whether the body has the member of that path; removes it. Both accept a null body.
bool hasMemberPath(JsonNode* body, const std::string& path);
bool removeMemberPath(JsonNode* body, const std::string& path);

// The refusals remembered in this run (thread-safe).
void rememberRefusedMember(const std::string& modelId, const std::string& path);
std::vector<std::string> refusedMembersOf(const std::string& modelId);
void forgetRefusedMembers(); // for tests

// Sends a body once and returns the reply's status; a reply with another status than 2xx comes with its whole body.
using ModelRequestSender = std::function<HttpReply(JsonNode* body)>;

// Sends a request for a model: leaves out the members the model refused before, and meets a new refusal by
// remembering it and sending once more without that member. Returns the reply of a 2xx status; throws
// UnavailableModelError when the service says the model is shut down or unknown, std::runtime_error
// "HTTP Error ..." for any other status, and passes the sender's exceptions through. The body loses the members
// it was sent without. keptMembers are optional elsewhere but not for this request (speech without its
// response_format would come in another format than its file name says): their refusal is a failure that
// names them.
HttpReply sendModelRequest(const HttpHeaders& headers, JsonNode* body, Provider provider, const std::string& modelId,
                           const ModelRequestSender& send, const std::vector<std::string>& keptMembers = {});

// sendModelRequest through sendJsonRequest: postJsonRequest for a model.
HttpReply postModelRequest(const std::string& url, const HttpHeaders& headers, JsonNode* body, Provider provider,
                           const std::string& modelId, unsigned timeoutSeconds, GCancellable* cancellable = nullptr,
                           const std::vector<std::string>& keptMembers = {});
