#pragma once

#include "communication/RefusedMembers.h"

#include <json-glib/json-glib.h>

#include <cstdint>
#include <optional>
#include <string>

// Anthropic's requests must name max_tokens, and it covers the model's thinking as well as its text. Thinking
// models need room beyond the answer; older models accept less. So requests ask for plenty, and a model that
// refuses that as too large is asked again with the limit its refusal names, which is then remembered for the
// rest of the run: each model pays for it with at most one extra round trip.

// What a request asks for when the model named no lower limit: room for long thinking and a long answer after
// it, and what most models since the fourth Claude generation accept.
inline constexpr std::int64_t kRequestedOutputTokens = 32000;

// What a refusal that names no number is answered with: the value every model accepts.
inline constexpr std::int64_t kSmallestOutputLimit = 4096;

// The max_tokens to send for the model: the limit it named earlier in this run, else kRequestedOutputTokens.
std::int64_t outputTokensFor(const std::string& modelId);

// The lower max_tokens asked for by a 400 reply that refuses the body's max_tokens as too large: the maximum
// its error.message names ("max_tokens: 32000 > 8192, which is the maximum allowed number of output tokens for
// ..."), else kSmallestOutputLimit when the message says the value is too large without a usable number.
// Nothing for any other reply, a body without max_tokens, or a limit that would not be lower.
std::optional<std::int64_t> lowerOutputLimit(const HttpReply& reply, JsonNode* body);

// The sender wrapped so that such a refusal is met by remembering the limit for the model, setting it in the
// body and sending once more.
ModelRequestSender withinOutputLimit(const std::string& modelId, ModelRequestSender send);

void forgetOutputLimits(); // for tests
