/*
 * Keeps the fixed facts about the AI providers in one constant table and offers three ways to read
 * it: as a whole, by enum value and by stored id. The enum lookup uses the value as a position, so
 * the rows must follow the order of the enum, while the id lookup searches the rows. All three
 * hand out views of the same static table, so nothing is copied and callers have nothing to free.
 */
#include "text/ProviderTraits.h"

#include <algorithm>
#include <array>

namespace {

// Row n must describe the enumerator with the value n: OpenAI is 0, Anthropic 1 and Gemini 2. A
// new provider therefore needs its enumerator and its row at the same position, and the array size
// raised. The ids and settings keys are stored names, so changing one here would no longer match
// what was stored under the old one. The same strings also occur as keys in the interface text
// table.
constexpr std::array<ProviderTraits, 3> table = {{
    {Provider::OpenAI, "openai", "openai_api_key", "OPENAI_API_KEY", "openai_base_url", "https://api.openai.com",
     VoiceList::OpenAI},
    {Provider::Anthropic, "claude_ai", "claude_ai_api_key", "ANTHROPIC_API_KEY", "anthropic_base_url",
     "https://api.anthropic.com", VoiceList::OpenAI},
    {Provider::Gemini, "google_gemini", "gemini_api_key", "GEMINI_API_KEY", "gemini_base_url",
     "https://generativelanguage.googleapis.com", VoiceList::Gemini},
}};

} // namespace

// The span refers to the static table and owns nothing. It stays valid for the whole run, and its
// elements are constant.
std::span<const ProviderTraits> allProviderTraits() {
    return table;
}

// Takes constant time and has no result for "not found": the argument must be one of the declared
// enumerators, since the index is not checked against the table size. Text that comes from storage
// goes through findProviderTraits instead.
const ProviderTraits& providerTraits(Provider provider) {
    return table[static_cast<std::size_t>(provider)];
}

// Unlike the enum lookup this one can fail, so it returns a pointer that the caller has to test. A
// found pointer leads into the static table and must not be deleted.
const ProviderTraits* findProviderTraits(std::string_view id) {
    // The comparison is exact, including case: "claude_ai" finds the Anthropic row, while
    // "Claude_AI" or "anthropic" finds none. A walk over three rows needs no index or map.
    const auto found =
        std::find_if(table.begin(), table.end(), [id](const ProviderTraits& traits) { return traits.id == id; });
    // The end iterator refers to no row, so it is turned into null before anything is
    // dereferenced.
    return found != table.end() ? &*found : nullptr;
}
