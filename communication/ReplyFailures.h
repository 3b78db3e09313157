#pragma once

#include <json-glib/json-glib.h>

#include <optional>
#include <string>

// Successful replies that carry no answer because the service blocked or cut it: a short message naming the
// reason, or nothing when the reply has text or is of no such known shape.
//   Gemini: promptFeedback.blockReason, or a first candidate without text whose finishReason is not STOP.
//   Anthropic: stop_reason "refusal" without text.
std::optional<std::string> noAnswerReason(const std::string& provider, JsonObject* root);
