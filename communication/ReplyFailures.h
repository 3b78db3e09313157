#pragma once

#include "text/ProviderTraits.h"

#include <json-glib/json-glib.h>

#include <optional>
#include <string>

// Successful replies that carry no answer because the service blocked or cut it: a short message naming the
// reason, or nothing when the reply has text or is of no such known shape. root may also be one event of a
// stream (for Anthropic the delta of its message_delta), whose text is that event's text.
//   Gemini: promptFeedback.blockReason, or a first candidate without text whose finishReason is not STOP.
//   Anthropic: a stop_reason other than end_turn, stop_sequence or tool_use (max_tokens, refusal, pause_turn,
//   model_context_window_exceeded) without a text block.
//   OpenAI: a finish_reason other than stop, tool_calls or function_call (content_filter, length) on a first
//   choice without content or refusal.
std::optional<std::string> noAnswerReason(Provider provider, JsonObject* root);

// Why a reply or stream event ends the answer before the model finished it, named as the service names it
// ("finish reason length", "stop reason max_tokens", "finish reason SAFETY", "block reason SAFETY"): the
// reasons of noAnswerReason, with or without text. Nothing for a normal end or none at all.
std::optional<std::string> earlyEndReason(Provider provider, JsonObject* root);

// Whether an Anthropic content block is answer text: a text block (or an untyped one), not thinking or
// redacted_thinking.
bool isAnswerTextBlock(JsonObject* block);
