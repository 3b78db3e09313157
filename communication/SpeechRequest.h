#pragma once

#include "communication/CommunicationData.h"
#include "config/AppConfig.h"

#include <gio/gio.h>
#include <string>

// Turn userText into an audio file in the configured folder and return the path of the written file.
// Both throw std::runtime_error with a message for the user.
std::string requestOpenAISpeech(const CommunicationRequestData& request, const AppConfig& config,
                                GCancellable* cancellable = nullptr);
std::string requestGeminiSpeech(const CommunicationRequestData& request, const AppConfig& config,
                                GCancellable* cancellable = nullptr);

// Saves the audio of a Gemini speech reply (base64 in the first part's inline data) as a new WAV file at path, or
// at the next name that makeTimestampedPath offers for pattern when path is taken meanwhile. The part's mimeType
// decides (AudioMimeType): a WAV file is saved as it came, bare samples get a header of their rate and channels.
// Throws std::runtime_error with the service's error message, or a message of its own (naming a type that cannot
// be saved), when there is no usable audio.
std::string saveGeminiSpeech(const std::string& replyBody, const std::string& path, const std::string& pattern);
