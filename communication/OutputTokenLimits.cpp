/*
 * Finds out at run time how many output tokens a model accepts and remembers it per model. A
 * wrapped sender passes the request on; when a 400 reply refuses max_tokens, the refusal's text is
 * searched for a lower number, which is stored, written into the same body and sent again. Later
 * requests read the stored number through outputTokensFor. The map is shared by the whole process
 * and guarded by one mutex, which is not held while a request is under way.
 */
#include "communication/OutputTokenLimits.h"

#include "communication/JsonReply.h"

#include <glib.h>

#include <map>
#include <mutex>
#include <utility>

namespace {

constexpr char memberName[] = "max_tokens";
// A smaller number in a refusal is something else (a version in a model's name): no model's limit is that low.
constexpr std::int64_t smallestNamedLimit = 1024;

std::mutex limitsMutex;
// The map is created at first use. Callers must hold limitsMutex, because this function doesn't
// take it.
std::map<std::string, std::int64_t>& limits() {
    static std::map<std::string, std::int64_t> remembered;
    return remembered;
}

JsonObject* bodyObject(JsonNode* body) {
    return body != nullptr && JSON_NODE_HOLDS_OBJECT(body) ? json_node_get_object(body) : nullptr;
}

// A max_tokens that is missing or not stored as an integer counts as not sent, and then no reply
// leads to a retry.
std::optional<std::int64_t> sentLimit(JsonNode* body) {
    JsonObject* object = bodyObject(body);
    JsonNode* node = object != nullptr ? json_object_get_member(object, memberName) : nullptr;
    if (node == nullptr || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_INT64) {
        return std::nullopt;
    }
    return json_node_get_int(node);
}

bool contains(const std::string& text, const char* words) {
    return text.find(words) != std::string::npos;
}

// The number that starts at `at` (digits, perhaps with thousands separators), or nothing.
std::optional<std::int64_t> numberAt(const std::string& text, std::size_t at) {
    std::int64_t value = 0;
    bool digits = false;
    // A comma is passed over just between two digits: "8,192 tokens" gives 8192, while "8192,
    // which" stops at the comma.
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (g_ascii_isdigit(c)) {
            // Checked before the next digit is added, so the value stays near one thousand million
            // at most and can't overflow.
            if (value > 100'000'000) {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
            digits = true;
        } else if (!(digits && c == ',' && at + 1 < text.size() && g_ascii_isdigit(text[at + 1]))) {
            break;
        }
    }
    return digits ? std::optional<std::int64_t>(value) : std::nullopt;
}

// The limit the message names: the number after "> " (Anthropic's "max_tokens: 32000 > 8192, which is the
// maximum ..."), else the largest number below the value sent.
std::optional<std::int64_t> namedLimit(const std::string& message, std::int64_t sent) {
    const auto greater = message.find("> ");
    if (greater != std::string::npos) {
        // A number after "> " that is too small or not below the value sent is dropped, and the
        // scan of the whole message follows.
        if (auto limit = numberAt(message, greater + 2); limit && *limit >= smallestNamedLimit && *limit < sent) {
            return limit;
        }
    }
    std::optional<std::int64_t> largest;
    for (std::size_t at = 0; at < message.size(); ++at) {
        // A number must not follow a letter or digit, so the digits in "v4096" are not taken for a
        // limit.
        if (!g_ascii_isdigit(message[at]) || (at > 0 && g_ascii_isalnum(message[at - 1]))) {
            continue;
        }
        const auto number = numberAt(message, at);
        if (number && *number >= smallestNamedLimit && *number < sent && (!largest || *number > *largest)) {
            largest = number;
        }
        // Moves to the end of the number just read. Otherwise the "192" of "8,192" would be read
        // as a number of its own, since a comma precedes it.
        while (at + 1 < message.size() && (g_ascii_isdigit(message[at + 1]) || message[at + 1] == ',')) {
            ++at;
        }
    }
    return largest;
}

// The words are lower case, so the message must have been lowered before.
bool saysTooLarge(const std::string& message) {
    for (const char* words :
         {"too large", "too big", "too high", "exceed", "maximum", "greater than", "at most", "less than or equal"}) {
        if (contains(message, words)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::int64_t outputTokensFor(const std::string& modelId) {
    std::lock_guard lock(limitsMutex);
    const auto found = limits().find(modelId);
    return found != limits().end() ? found->second : kRequestedOutputTokens;
}

std::optional<std::int64_t> lowerOutputLimit(const HttpReply& reply, JsonNode* body) {
    const std::optional<std::int64_t> sent = sentLimit(body);
    if (reply.status != 400 || !sent) {
        return std::nullopt;
    }
    JsonReply document(reply.body);
    const char* text = stringMember(objectMember(document.rootObject(), "error"), "message");
    g_autofree gchar* lowered = text != nullptr ? g_ascii_strdown(text, -1) : nullptr;
    const std::string message = lowered != nullptr ? lowered : "";
    // A 400 reply has many causes; one that doesn't mention max_tokens must not lower the model's
    // limit.
    if (!contains(message, memberName)) {
        return std::nullopt;
    }
    if (auto limit = namedLimit(message, *sent)) {
        return limit;
    }
    // A request already at or below this value gets no answer, which keeps the retries from
    // repeating the same number.
    if (saysTooLarge(message) && *sent > kSmallestOutputLimit) {
        return kSmallestOutputLimit;
    }
    return std::nullopt;
}

ModelRequestSender withinOutputLimit(const std::string& modelId, ModelRequestSender send) {
    return [modelId, send = std::move(send)](JsonNode* body) {
        HttpReply reply = send(body);
        // Each pass lowers the limit, so this ends.
        while (const std::optional<std::int64_t> limit = lowerOutputLimit(reply, body)) {
            {
                // Stored before the retry, whatever its outcome, and unlocked before sending so
                // that other threads don't wait for the network.
                std::lock_guard lock(limitsMutex);
                limits()[modelId] = *limit;
            }
            // Changes the caller's own body. The object exists, because lowerOutputLimit gives a
            // number only after finding an integer max_tokens in it.
            json_object_set_int_member(bodyObject(body), memberName, *limit);
            reply = send(body);
        }
        return reply;
    };
}

void forgetOutputLimits() {
    std::lock_guard lock(limitsMutex);
    limits().clear();
}
