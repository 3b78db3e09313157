/*
 * Works out where a request goes and what it carries: base address, model address, time-out, key
 * headers. Settings are read through AppConfig on each call and nothing is cached here, so a
 * changed setting counts from the next request. Unusable addresses and time-outs fall back to
 * defaults instead of failing, while an unsafe model id yields no address at all. A loopback base
 * address stands in for a stored key, and the header makers match this by leaving out the
 * credential header when the key is empty.
 */
#include "communication/ServiceEndpoints.h"

#include "communication/NetworkHosts.h"
#include "text/ProviderTraits.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <limits>

std::string usableBaseUrl(const std::string& value, const std::string& fallback) {
    std::string base = trimText(value);
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    // The URI parser tolerates blanks inside a host name; an address never has them.
    if (base.empty() || std::any_of(base.begin(), base.end(),
                                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
        return fallback;
    }
    g_autoptr(GUri) uri = g_uri_parse(base.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) {
        return fallback;
    }
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    // The API key travels with every request: plain http only where it never leaves this machine or the local
    // network, so a mistyped public address cannot send it unencrypted.
    const bool https = scheme != nullptr && g_ascii_strcasecmp(scheme, "https") == 0;
    const bool localHttp =
        scheme != nullptr && g_ascii_strcasecmp(scheme, "http") == 0 && host != nullptr && isPrivateNetworkHost(host);
    const bool usable = (https || localHttp) && host != nullptr && *host != '\0' &&
                        g_uri_get_userinfo(uri) == nullptr && g_uri_get_query(uri) == nullptr &&
                        g_uri_get_fragment(uri) == nullptr;
    return usable ? base : fallback;
}

std::string getProviderBaseUrl(const AppConfig& config, Provider provider) {
    const ProviderTraits& traits = providerTraits(provider);
    return usableBaseUrl(config.getValue(std::string(traits.baseUrlKey)), std::string(traits.defaultBaseUrl));
}

std::string getOpenAIBaseUrl(const AppConfig& config) {
    return getProviderBaseUrl(config, Provider::OpenAI);
}

std::string getAnthropicBaseUrl(const AppConfig& config) {
    return getProviderBaseUrl(config, Provider::Anthropic);
}

std::string getGeminiBaseUrl(const AppConfig& config) {
    return getProviderBaseUrl(config, Provider::Gemini);
}

std::string getApiKeyName(Provider provider) {
    return std::string(providerTraits(provider).apiKeyName);
}

bool isLoopbackBaseUrl(const std::string& baseUrl) {
    // An address from which no host can be read counts as remote, so it still needs a key.
    const std::string host = hostOfUrl(baseUrl);
    return !host.empty() && isLoopbackHost(host);
}

ApiKeyPresence getUsableKeyPresence(const AppConfig& config) {
    return getUsableKeyPresence(config, config.getApiKeyPresence());
}

ApiKeyPresence getUsableKeyPresence(const AppConfig& config, ApiKeyPresence stored) {
    ApiKeyPresence presence = stored;
    // A flag can only change from false to true here: a stored key stays usable wherever the base
    // address points.
    presence.openAI = presence.openAI || isLoopbackBaseUrl(getProviderBaseUrl(config, Provider::OpenAI));
    presence.anthropic = presence.anthropic || isLoopbackBaseUrl(getProviderBaseUrl(config, Provider::Anthropic));
    presence.gemini = presence.gemini || isLoopbackBaseUrl(getProviderBaseUrl(config, Provider::Gemini));
    return presence;
}

unsigned parseHttpTimeoutSeconds(const std::string& value) {
    std::string text = trimText(value);
    unsigned long long seconds = 0;
    // Accepts digits alone: "10s" stops before the end, "-5" and "+5" do not parse, and an
    // overflow sets the error, so each gives the default. Reading into a wider type lets
    // 4294967296 fail the range check rather than wrap to 0.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || seconds == 0 ||
        seconds > std::numeric_limits<unsigned>::max()) {
        return kDefaultHttpTimeoutSeconds;
    }
    return static_cast<unsigned>(seconds);
}

unsigned getHttpTimeoutSeconds(const AppConfig& config) {
    return parseHttpTimeoutSeconds(config.getValue(settings_keys::httpTimeoutSeconds));
}

bool isUrlSafeModelId(const std::string& modelId) {
    // Slashes, colons, question marks and percent signs are refused, so an id cannot add a path
    // segment, a method or a query to the address.
    return !modelId.empty() && std::all_of(modelId.begin(), modelId.end(), [](char c) {
        return g_ascii_isalnum(c) || c == '.' || c == '-' || c == '_';
    });
}

std::optional<std::string> makeGoogleModelUrl(const AppConfig& config, const std::string& modelId,
                                              const std::string& method) {
    if (!isUrlSafeModelId(modelId)) {
        return std::nullopt;
    }
    // With the id "abc" and the method "predict" the address ends in "/v1beta/models/abc:predict".
    return getGeminiBaseUrl(config) + "/v1beta/models/" + modelId + ":" + method;
}

bool isUsableApiKey(const std::string& key) {
    // Without the cast, bytes above 0x7f would be negative where char is signed and would count as
    // control characters.
    return !key.empty() && std::none_of(key.begin(), key.end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

HttpHeaders makeOpenAIHeaders(const std::string& apiKey) {
    return apiKey.empty() ? HttpHeaders{} : HttpHeaders{{"Authorization", "Bearer " + apiKey}};
}

HttpHeaders makeAnthropicHeaders(const std::string& apiKey) {
    HttpHeaders headers;
    if (!apiKey.empty()) {
        headers.emplace_back("x-api-key", apiKey);
    }
    // Sent with or without a key, as it states the protocol version and is no credential.
    headers.emplace_back("anthropic-version", "2023-06-01");
    return headers;
}

HttpHeaders makeGeminiHeaders(const std::string& apiKey) {
    return apiKey.empty() ? HttpHeaders{} : HttpHeaders{{"x-goog-api-key", apiKey}};
}

HttpHeaders makeProviderHeaders(Provider provider, const std::string& apiKey) {
    switch (provider) {
    case Provider::OpenAI:
        return makeOpenAIHeaders(apiKey);
    case Provider::Anthropic:
        return makeAnthropicHeaders(apiKey);
    case Provider::Gemini:
        return makeGeminiHeaders(apiKey);
    }
    // Reached only by a value outside the enumeration; a new provider needs a case of its own
    // above.
    return {};
}
