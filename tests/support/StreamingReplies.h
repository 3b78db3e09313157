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

} // namespace parlavox_test
