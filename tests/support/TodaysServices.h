#pragma once

#include "support/FakeProviderServer.h"

#include <string>

namespace parlavox_test {

// How the services refuse a request member in December 2026, by provider (openai, claude_ai, google_gemini):
// OpenAI names it in error.param with a refusal code, Anthropic and Gemini in error.message.
ScriptedReply refusalOf(const std::string& provider, const std::string& member,
                        const std::string& code = "unsupported_value");

// Whether a JSON body has the member of a path ("generationConfig.temperature"), and its number (0 when it is
// missing or not a number).
bool bodyHasMember(const std::string& body, const std::string& path);
double bodyNumber(const std::string& body, const std::string& path);
std::string bodyString(const std::string& body, const std::string& path);

// Answers on the server's paths as the services answer today for these models (text as a stream of events when
// the request asks for one):
//   gpt-5.2 chat (temperature other than 1 refused; reply split into output and addition), claude-sonnet-4-6
//   (temperature deprecated), gemini-3.5-flash (text), gpt-image-1.5 (response_format unknown; base64 PNG),
//   gemini-3.1-flash-image (image through generateContent, aspect ratio accepted), gpt-4o-mini-tts (MP3
//   bytes), gemini-2.5-flash-preview-tts (PCM), and the Imagen :predict path shut down (404).
//   Claude 5 models (claude-opus-5*, claude-sonnet-5*, claude-haiku-5*, claude-fable-5*) think first
//   (thinkingDocumentOf, thinkingStreamOf): their thinking takes claudeThinkingTokens and their answer
//   claudeAnswerTokens of max_tokens, and a smaller max_tokens ends the reply with stop_reason max_tokens, in the
//   thinking or halfway through the text. claude-3-haiku* and claude-3-opus* refuse a max_tokens above 4096,
//   claude-3-5* above 8192, as the service does ("max_tokens: 32000 > 8192, which is the maximum ...").
void answerLikeTodaysServices(FakeProviderServer& server);
inline constexpr long claudeThinkingTokens = 6000;
inline constexpr long claudeAnswerTokens = 8000; // a writer's long answer

// A Gemini speech reply whose one part holds the audio bytes under that mimeType, as gemini-3.8-flash-tts
// ("audio/wav", a whole WAV file) and the older speech models ("audio/l16; rate=24000") answer.
ScriptedReply geminiSpeechReply(const std::string& mimeType, const std::string& audio);

// How each provider (openai, claude_ai, google_gemini) answers a request for a model it has shut down or never
// had: OpenAI 404 model_not_found ("does not exist"), or with deprecated set, the 404 that says the model "has
// been deprecated"; Anthropic 404 not_found_error; Gemini 404 NOT_FOUND naming models/<id>.
ScriptedReply shutDownModelReply(const std::string& provider, const std::string& model, bool deprecated = false);

// A real 2x2 red PNG.
inline constexpr char tinyPngBase64[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACAQMAAABIeJ9nAAAAA1BMVEX/AAAZ4gk3AAAADElEQVQI12NgYGAAAAAEAAEnNCcKAAAAAElFTkSuQmCC";

} // namespace parlavox_test
