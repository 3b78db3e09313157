#pragma once

#include "config/AppConfig.h"
#include "text/AppTexts.h"
#include "text/ProviderTraits.h"
#include "text/RoleTraits.h"

#include <optional>
#include <string>

// Why a request from the shown role cannot work yet: no model of the role's type in the catalogue, or no API key
// for the chosen model's provider. Shown to first-time users beside the controls, never written into the form.
struct StartHint {
    enum class Kind { None, NoModel, NoApiKey };
    Kind kind = Kind::None;
    // In the interface language; empty for None.
    std::string text;
};

// The id of the model type whose models a role offers (tts, image_generation or text), which is also its text key.
std::string modelTypeOfRole(AiRole role);

// Whether the key of a provider is present; true for no provider, whose key nobody can name.
bool hasApiKeyFor(const ApiKeyPresence& keys, std::optional<Provider> provider);

// modelId is the chosen model ("" when the catalogue offers none for the role), provider its provider.
StartHint makeStartHint(const AppTexts& texts, int languagePosition, AiRole role, const std::string& modelId,
                        std::optional<Provider> provider, const ApiKeyPresence& keys);
