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

std::string modelTypeOfRole(const std::string& roleId) {
    return std::string(modelTypeId(roleTraits(roleId).modelType));
}

bool hasApiKeyFor(const ApiKeyPresence& keys, const std::string& providerId) {
    const ProviderTraits* provider = findProviderTraits(providerId);
    return provider == nullptr || keys.has(provider->provider);
}

StartHint makeStartHint(const AppTexts& texts, int languagePosition, const std::string& roleId,
                        const std::string& modelId, const std::string& providerId, const ApiKeyPresence& keys) {
    const auto text = [&](const std::string& key) { return texts.getText(languagePosition, key); };
    if (modelId.empty()) {
        return {StartHint::Kind::NoModel,
                fillPlaceholders(text("no_model_hint"),
                                 {text(modelTypeOfRole(roleId)), settingsPlace(texts, languagePosition, "ai_models")})};
    }
    if (!hasApiKeyFor(keys, providerId)) {
        return {StartHint::Kind::NoApiKey,
                fillPlaceholders(text("no_api_key_hint"),
                                 {text(providerId), settingsPlace(texts, languagePosition, "api_keys")})};
    }
    return {};
}
