#pragma once

#include "config/AppConfig.h"
#include "text/AppTexts.h"

#include <string>

// Why a request from the shown role cannot work yet: no model of the role's type in the catalogue, or no API key
// for the chosen model's provider. Shown to first-time users beside the controls, never written into the form.
struct StartHint {
    enum class Kind { None, NoModel, NoApiKey };
    Kind kind = Kind::None;
    // In the interface language; empty for None.
    std::string text;
};

// The model type whose models a role offers: tts, image_generation or text.
std::string modelTypeOfRole(const std::string& roleId);

// Whether the key of a provider (openai, claude_ai, google_gemini) is present; true for an unknown provider,
// whose key nobody can name.
bool hasApiKeyFor(const ApiKeyPresence& keys, const std::string& providerId);

// modelId is the chosen model ("" when the catalogue offers none for the role), providerId its provider.
StartHint makeStartHint(const AppTexts& texts, int languagePosition, const std::string& roleId,
                        const std::string& modelId, const std::string& providerId, const ApiKeyPresence& keys);
