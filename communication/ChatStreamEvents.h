#pragma once

#include "communication/ServerSentEventParser.h"
#include "text/ProviderTraits.h"

#include <optional>
#include <string>

// What one event of a provider's chat stream says.
struct ChatStreamEvent {
    std::string text;                          // reply text to append
    bool finished = false;                     // the answer is complete (a finish or stop reason, or the end marker)
    bool last = false;                         // nothing more needs reading ([DONE], message_stop)
    std::optional<std::string> error;          // an error event: its reason; the answer breaks off here
    std::optional<std::string> noAnswerReason; // why there is no answer, should no text arrive at all
    std::optional<std::string> earlyEnd;       // the answer ends before the model finished it (earlyEndReason)
};

// Reads one event of a chat stream of the provider:
//   OpenAI: choices[0].delta.content (or its refusal), finish_reason, and "[DONE]" at the end.
//   Anthropic: content_block_delta with a text_delta (thinking_delta and signature_delta of thinking blocks are
//   not text), message_delta with a stop_reason, message_stop, error.
//   Gemini: each event a generate-content response; the text parts of its first candidate (thoughts left out),
//   finishReason (which only the last event has), promptFeedback.blockReason (an event that ends a blocked
//   request's stream), and the block and finish reasons of ReplyFailures.
// An event whose data is an object with an error member ({"error":{"message":...}}) is an error for all three.
// Data that is not JSON says nothing. Never throws.
ChatStreamEvent decodeChatStreamEvent(Provider provider, const ServerSentEvent& event);
