#pragma once

#include "communication/CommunicationData.h"
#include "config/AppConfig.h"

#include <cstddef>
#include <string>

// What a text request sends: who the model is, the user's material with the reply format, the sampling
// temperature, and the identifier that ends every tag name of this request.
struct ChatPrompt {
    std::string systemInstruction;
    std::string userContent;
    double temperature = 0.0;
    std::string tagId;
};

// A random text of the given length over A-Z, a-z, 0-9, from a generator seeded afresh for every call.
std::string generateTagId(std::size_t length);

// The role temperature as a decimal number ("." or "," as the point, leading blanks skipped, longest valid prefix);
// 0.0 when nothing parses or the value is out of range or not finite.
double parseTemperature(const std::string& text);

// The prompt of a text role with a fresh 6-character tag identifier. Reads the role description, the
// requirements and the temperature from the settings; missing ones read as empty. Never throws.
ChatPrompt composeChatPrompt(const CommunicationRequestData& request, const AppConfig& config);

// The same with given role texts, temperature text and tag identifier.
ChatPrompt composeChatPrompt(const CommunicationRequestData& request, const RoleTexts& roleTexts,
                             const std::string& temperatureText, const std::string& tagId);
