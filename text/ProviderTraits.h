#pragma once

#include <span>
#include <string>
#include <string_view>

// What each provider is, in one table: its stored id, where its key and base address are kept, and which voices
// it speaks with. Code works with the enum; the ids are what is stored.
enum class Provider { OpenAI, Anthropic, Gemini };

// OpenAIRealtime: the voices of OpenAI's Realtime models, whatever the provider's own list.
enum class VoiceList { OpenAI, Gemini, OpenAIRealtime };

struct ProviderTraits {
    Provider provider;
    std::string_view id;
    std::string_view apiKeyName;          // settings key (and secret store attribute) of its API key
    std::string_view environmentVariable; // read-only fallback for the key
    std::string_view baseUrlKey;          // settings key of a base address other than the service's own
    std::string_view defaultBaseUrl;
    VoiceList voices;
};

// Every provider, in stored order.
std::span<const ProviderTraits> allProviderTraits();
const ProviderTraits& providerTraits(Provider provider);
// Null for an id no provider has (an empty one included).
const ProviderTraits* findProviderTraits(std::string_view id);
