/*
 * Works out the first obstacle, if there is one, that keeps a role from sending requests, and
 * words it for the user. makeStartHint tests for a missing model before a missing key, so an empty
 * modelId gives NoModel even when the key is absent too. The hint's {0} takes the name of what is
 * missing and {1} the settings page to open.
 */
#include "mainwindow/StartHints.h"

#include "text/Placeholders.h"
#include "text/ProviderTraits.h"
#include "text/RoleTraits.h"

namespace {

// Where in the settings window something is added, e.g. Settings → API keys.
std::string settingsPlace(const AppTexts& texts, int languagePosition, const std::string& pageKey) {
    return texts.getText(languagePosition, "settings") + " → " + texts.getText(languagePosition, pageKey);
}

} // namespace

std::string modelTypeOfRole(AiRole role) {
    return std::string(modelTypeId(roleTraits(role).modelType));
}

bool hasApiKeyFor(const ApiKeyPresence& keys, std::optional<Provider> provider) {
    return !provider || keys.has(*provider);
}

StartHint makeStartHint(const AppTexts& texts, int languagePosition, AiRole role, const std::string& modelId,
                        std::optional<Provider> provider, const ApiKeyPresence& keys) {
    const auto text = [&](const std::string& key) { return texts.getText(languagePosition, key); };
    if (modelId.empty()) {
        return {StartHint::Kind::NoModel,
                fillPlaceholders(text("no_model_hint"),
                                 {text(modelTypeOfRole(role)), settingsPlace(texts, languagePosition, "ai_models")})};
    }
    if (!hasApiKeyFor(keys, provider)) {
        // provider holds a value here, because hasApiKeyFor answers true for an empty one.
        return {StartHint::Kind::NoApiKey,
                fillPlaceholders(text("no_api_key_hint"), {text(std::string(providerTraits(*provider).id)),
                                                           settingsPlace(texts, languagePosition, "api_keys")})};
    }
    return {};
}
