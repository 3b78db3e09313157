#pragma once

#include "config/AppConfig.h"

#include <string>
#include <utility>

// The configured image file path with its extension settled to a format the model's provider can produce,
// and that format word (png, jpeg, webp, ...). A jpeg file ends in ".jpg".
std::pair<std::string, std::string> getImageOutputPath(const AppConfig& config, const std::string& modelId);

// The path with its extension replaced by the one of an image format word (".jpg" for jpeg).
std::string withImageExtension(const std::string& path, const std::string& format);

// The same for speech: Gemini and OpenAI's Realtime models always give ".wav"; other providers keep a known
// audio extension, else ".mp3".
std::pair<std::string, std::string> getSpeechOutputPath(const AppConfig& config, const std::string& modelId);

// The path of a new file: the local date and time (YYYYMMDDhhmmss) after the stem, before the extension,
// plus "_2", "_3", ... while that name is taken. Creates the folder (with parents); the file itself is not
// created. Throws std::runtime_error "Failed to create directory: <reason>".
std::string makeTimestampedPath(const std::string& path);

// The same with a given time-stamp text.
std::string makeTimestampedPath(const std::string& path, const std::string& timestamp);
