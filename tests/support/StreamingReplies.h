#pragma once

#include "support/FakeProviderServer.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace parlavox_test {

// The event stream of a service (openai, claude_ai, google_gemini) that carries a reply text in these pieces,
// one text event a piece, framed as the service frames it in December 2026: OpenAI with a comment line and
// [DONE], Anthropic with message_start, pings and message_stop, Gemini with CRLF line ends and the finish
// reason on its last event. An unfinished stream stops after the last piece, without any finish reason or end
// marker.
std::string streamOf(const std::string& provider, const std::vector<std::string>& pieces, bool finished = true);

// The events a stream of the service ends with when it breaks off with an error ("overloaded"): Anthropic's
// error event, OpenAI's and Gemini's error objects.
std::string errorEventOf(const std::string& provider);

// The reply text as a whole-reply document of the service, as requestChat receives it.
std::string documentOf(const std::string& provider, const std::string& text);

// The bytes in writes that begin at the offsets, each after the pause (offsets ascending).
std::vector<StreamWrite> cutInto(const std::string& bytes, const std::vector<std::size_t>& offsets,
                                 std::chrono::milliseconds pause);

// The text in pieces of `size` characters (whole characters, as the services send them).
std::vector<std::string> textPieces(const std::string& text, long size);

// A 200 reply with the service's stream of the text in pieces of four characters, one write per event, each
// after the pause: the way a service writes while the model speaks.
ScriptedReply streamedTextReply(const std::string& provider, const std::string& text, std::chrono::milliseconds pause);

// The path a model's requests go to, streamed or not.
std::string chatPathOf(const std::string& provider, const std::string& model, bool streamed);

// Claude's replies as thinking models send them: a thinking block first (its text empty, as by default, with a
// signature), then the text. Whole: thinking and redacted_thinking blocks, then the text in two text blocks.
// Streamed: the thinking block at index 0 (an empty thinking_delta and a signature_delta), the text at index 1
// in the pieces. stop_reason ends both; with no text (or pieces) there is no text block.
std::string thinkingDocumentOf(const std::string& text, const std::string& stopReason = "end_turn");
std::string thinkingStreamOf(const std::vector<std::string>& pieces, const std::string& stopReason = "end_turn");

// A reply of the service (openai, claude_ai, google_gemini) that ends for `reason` (OpenAI's finish_reason,
// Anthropic's stop_reason, Gemini's finishReason) after the text, or with no text when it is empty: OpenAI's
// content is then null, Claude's reply holds only its thinking. Whole, or as a stream in pieces of four
// characters.
std::string documentEndingWith(const std::string& provider, const std::string& text, const std::string& reason);
std::string streamEndingWith(const std::string& provider, const std::string& text, const std::string& reason);

// Gemini's stream for a prompt it blocks: one event with promptFeedback.blockReason and no candidate.
std::string blockedGeminiStream(const std::string& blockReason);

} // namespace parlavox_test
