#pragma once

#include "text/ProviderTraits.h"

#include <optional>
#include <string>

// Model families, told apart by their ids: new members of a family keep its prefix or word.

// OpenAI's GPT image models (gpt-image-1, gpt-image-1-mini, gpt-image-1.5, ...): base64 always, with output
// format, background and compression options.
bool isGptImageModel(const std::string& modelId);

// What a GPT image model accepts beyond gpt-image-1's options, told by the version after "gpt-image-"
// (gpt-image-2-2026-04-21 is version 2, gpt-image-2.5-flare 2.5): from version 2 the 2K and 4K sizes, from 2.5
// also the qualities xhigh and max.
bool takesLargeImageSizes(const std::string& modelId);
bool takesHighestImageQualities(const std::string& modelId);

// Google's Imagen models, reached through :predict; other Google image models answer through generateContent.
bool isImagenModel(const std::string& modelId);

// OpenAI's first speech models (tts-1, tts-1-hd), which take no instruction. Speech of any provider but Gemini
// goes to OpenAI.
bool isPlainOpenAISpeechModel(const std::string& modelId, std::optional<Provider> provider);

// OpenAI's Realtime models (gpt-realtime, gpt-realtime-2.1-mini, ...), which speak only through the Realtime API
// over a WebSocket, never through /v1/audio/speech. The model id alone decides, for any provider but Gemini.
bool isRealtimeSpeechModel(const std::string& modelId, std::optional<Provider> provider);

// The voices a speech model speaks with: its provider's list, or the Realtime list for a Realtime model.
VoiceList speechVoiceList(const std::string& modelId, std::optional<Provider> provider);
