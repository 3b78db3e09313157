#pragma once

#include "communication/HttpExchange.h"
#include "config/AppConfig.h"
#include "text/ProviderTraits.h"

#include <optional>
#include <string>

// Where the three services are reached. Each base address is a setting of Parlavox.ini; an empty or unusable
// value means the public host below. Paths are appended to the base as they are.
// Both come from the provider table.
inline const std::string kDefaultOpenAIBaseUrl{providerTraits(Provider::OpenAI).defaultBaseUrl};
inline const std::string kDefaultAnthropicBaseUrl{providerTraits(Provider::Anthropic).defaultBaseUrl};
inline const std::string kDefaultGeminiBaseUrl{providerTraits(Provider::Gemini).defaultBaseUrl};
inline constexpr unsigned kDefaultHttpTimeoutSeconds = 600;

// The setting as a base address without trailing slashes, or the fallback when it is not an https address with a
// host (and no user info, query or fragment). Plain http is accepted only for loopback and private-network hosts
// (isPrivateNetworkHost).
std::string usableBaseUrl(const std::string& value, const std::string& fallback);

std::string getOpenAIBaseUrl(const AppConfig& config);
std::string getAnthropicBaseUrl(const AppConfig& config);
std::string getGeminiBaseUrl(const AppConfig& config);

std::string getProviderBaseUrl(const AppConfig& config, Provider provider);

// Whether a base address points at this machine (localhost, 127.0.0.0/8, ::1). Local servers that speak a
// provider's protocol ignore keys, so requests to them may go without one.
bool isLoopbackBaseUrl(const std::string& baseUrl);

// The settings key of a provider's API key (openai_api_key, claude_ai_api_key, gemini_api_key).
std::string getApiKeyName(Provider provider);

// Which providers can be asked, as requests see it: a stored or environment key, or a local server.
ApiKeyPresence getUsableKeyPresence(const AppConfig& config);
// The same from keys already read (AppConfig::getApiKeyPresence).
ApiKeyPresence getUsableKeyPresence(const AppConfig& config, ApiKeyPresence stored);

// A positive whole number of seconds, or the default for anything else.
unsigned parseHttpTimeoutSeconds(const std::string& value);
unsigned getHttpTimeoutSeconds(const AppConfig& config);

// Whether a model id can stand in a URL path as it is: ASCII letters, digits, ".", "-" and "_" only.
bool isUrlSafeModelId(const std::string& modelId);

// Base + "/v1beta/models/" + model id + ":" + method (generateContent, predict), or nothing for an unsafe id.
std::optional<std::string> makeGoogleModelUrl(const AppConfig& config, const std::string& modelId,
                                              const std::string& method);

// Whether an API key can be sent in a header (not empty, no line breaks or other control characters).
bool isUsableApiKey(const std::string& key);

// Credentials, one header set per service; an empty key sends no credential header (local servers).
HttpHeaders makeOpenAIHeaders(const std::string& apiKey);
HttpHeaders makeAnthropicHeaders(const std::string& apiKey);
HttpHeaders makeGeminiHeaders(const std::string& apiKey);
// The set of the provider.
HttpHeaders makeProviderHeaders(Provider provider, const std::string& apiKey);
