/*
 * Fetches and checks the key for a media request, and measures text by code point instead of by
 * byte.
 */
#include "communication/MediaRequestSupport.h"

#include "communication/JsonBody.h"
#include "communication/ServiceEndpoints.h"

#include <glib.h>

#include <stdexcept>

std::string readMediaApiKey(const AppConfig& config, settings_keys::SecretKey keyName, const char* missingMessage,
                            const std::string& baseUrl) {
    std::string key = trimText(config.getApiKey(keyName, KeyringAccess::AskToUnlock));
    // Tested before the general empty check, so that a local server may go without a key; a key
    // that is present is still checked below.
    if (key.empty() && isLoopbackBaseUrl(baseUrl)) {
        return key;
    }
    if (key.empty()) {
        throw std::runtime_error(missingMessage);
    }
    if (!isUsableApiKey(key)) {
        throw std::runtime_error("Configuration error or API key missing.");
    }
    return key;
}

std::size_t characterCount(const std::string& text) {
    const std::string valid = makeValidUtf8(text);
    // g_utf8_strlen needs valid UTF-8, hence the conversion first; "é" takes two bytes but counts
    // as 1.
    return static_cast<std::size_t>(g_utf8_strlen(valid.data(), static_cast<gssize>(valid.size())));
}
