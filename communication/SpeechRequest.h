#pragma once

#include "communication/CommunicationData.h"
#include "config/AppConfig.h"

#include <string>

// Turn userText into an audio file in the configured folder and return the path of the written file.
// Both throw std::runtime_error with a message for the user.
std::string requestOpenAISpeech(const CommunicationRequestData& request, const AppConfig& config);
std::string requestGeminiSpeech(const CommunicationRequestData& request, const AppConfig& config);
