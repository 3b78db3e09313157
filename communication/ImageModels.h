#pragma once

#include <string>

// Image model families, told apart by their ids: new members of a family keep its prefix or word.

// OpenAI's GPT image models (gpt-image-1, gpt-image-1-mini, gpt-image-1.5, ...): base64 always, with output
// format, background and compression options.
bool isGptImageModel(const std::string& modelId);

// Google's Imagen models, reached through :predict; other Google image models answer through generateContent.
bool isImagenModel(const std::string& modelId);
