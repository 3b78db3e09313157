#pragma once

#include "communication/ImageRequest.h"
#include "config/AppConfig.h"

#include <string>

// Reading an image reply and saving its picture. The picture goes into a new file named from the configured
// image path for the model (getImageOutputPath, makeTimestampedPath); a reply without a picture gives a failure
// with the service's error message, or the whole body when it has none. Both throw
// std::runtime_error when the picture's base64 text is bad or the file cannot be written.

// OpenAI: the base64 text in data[0].b64_json.
ImageResult saveOpenAIImage(const std::string& body, const std::string& modelId, const AppConfig& config);

// Imagen (model id containing "imagen"): predictions[0].bytesBase64Encoded. Gemini: the first part of the first
// candidate's content whose inline data has an image MIME type.
ImageResult saveGoogleImage(const std::string& body, const std::string& modelId, const AppConfig& config);
