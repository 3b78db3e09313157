/*
 * Keeps a model request going when a service rejects one of its optional members. The send loop
 * strips what earlier replies taught about the model, sends, and reads a failed reply for a member
 * name; a named member is remembered, cut from the body and the request sent again. Reading the
 * reply and cutting the body both address members by dotted path, through one shared walk over the
 * JSON objects. What was learnt lives in one process-wide set of model and path pairs, guarded by
 * a mutex, so requests on different threads profit from each other.
 */
#include "communication/RefusedMembers.h"

#include "text/ProviderTraits.h"

#include "communication/JsonReply.h"
#include "communication/UnavailableModel.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

std::mutex refusalsMutex;
// Hands out a bare reference, so a caller must hold refusalsMutex for as long as it uses the set.
// Being a set, it absorbs the same refusal reported twice.
std::set<std::pair<std::string, std::string>>& refusals() {
    static std::set<std::pair<std::string, std::string>> remembered;
    return remembered;
}

// "generationConfig.temperature" gives "temperature"; a path without a dot is its own leaf.
std::string leafName(const std::string& path) {
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

// The underscore counts as part of a word, so "style" is not found in "style_id" either.
bool isWordCharacter(char c) {
    return g_ascii_isalnum(c) || c == '_';
}

// The name as a word of its own: "style" is not found in "stylesheet".
bool containsWord(const std::string& text, const std::string& word) {
    // A hit inside a longer word does not end the search: it resumes one character further on, so
    // in "stylesheet style" the second hit still counts.
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !isWordCharacter(text[at - 1]);
        const auto end = at + word.size();
        const bool endsWord = end == text.size() || !isWordCharacter(text[end]);
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

bool isRefusalCode(const char* code) {
    return code != nullptr &&
           (g_strcmp0(code, "unsupported_value") == 0 || g_strcmp0(code, "unsupported_parameter") == 0 ||
            g_strcmp0(code, "unknown_parameter") == 0);
}

// The object holding the path's last member, or nullptr.
JsonObject* parentObject(JsonNode* body, const std::string& path) {
    // The body's root must be an object before it is read as one; a null body or an array has no
    // members to find.
    if (body == nullptr || !JSON_NODE_HOLDS_OBJECT(body)) {
        return nullptr;
    }
    JsonObject* object = json_node_get_object(body);
    std::size_t start = 0;
    // Each dot consumes one step: "generationConfig.imageConfig.imageSize" enters
    // generationConfig, then imageConfig, and stops there because no dot is left. A path without
    // dots yields the root object itself.
    for (auto dot = path.find('.'); dot != std::string::npos; dot = path.find('.', start)) {
        object = objectMember(object, path.substr(start, dot - start).c_str());
        start = dot + 1;
    }
    return object;
}

bool isKept(const std::vector<std::string>& keptMembers, const std::string& path) {
    return std::find(keptMembers.begin(), keptMembers.end(), path) != keptMembers.end();
}

// The member's value as sent, for a message: a text in quotes, anything else as JSON.
std::string sentValue(JsonNode* body, const std::string& path) {
    JsonObject* parent = parentObject(body, path);
    JsonNode* value = parent != nullptr ? json_object_get_member(parent, leafName(path).c_str()) : nullptr;
    if (value == nullptr) {
        return {};
    }
    // json_to_string allocates, so the text is copied into the result before g_autofree releases
    // it.
    g_autofree gchar* text = json_to_string(value, FALSE);
    return text != nullptr ? std::string(text) : std::string();
}

// The service's own message, else the whole reply.
std::string serviceMessage(const HttpReply& reply, const HttpHeaders& headers) {
    JsonReply document(reply.body);
    const char* message = stringMember(objectMember(document.rootObject(), "error"), "message");
    // Both the extracted message and the raw body pass through withoutCredentials, since the
    // result ends up in an exception's text.
    return withoutCredentials(message != nullptr && *message != '\0' ? std::string(message) : reply.body, headers);
}

} // namespace

const std::vector<std::string>& optionalRequestMembers() {
    // Order matters when a message names several members, as the first one the body carries wins.
    // Two entries share the leaf "temperature"; the body's own shape decides which of them
    // applies.
    static const std::vector<std::string> members = {
        "temperature", "generationConfig.temperature", "response_format", "style", "quality", "background",
        "output_format", "output_compression", "instructions",
        // Gemini image models before Gemini 3 make pictures of one size only.
        "generationConfig.imageConfig.imageSize"};
    return members;
}

std::optional<std::string> refusedOptionalMember(Provider provider, const HttpReply& reply, JsonNode* body) {
    if (reply.status != 400) {
        return std::nullopt;
    }
    JsonReply document(reply.body);
    JsonObject* error = objectMember(document.rootObject(), "error");
    const char* param = stringMember(error, "param");
    const char* message = stringMember(error, "message");
    bool namedByParam = false;
    if (provider == Provider::OpenAI) {
        // The image models refuse an option they lack without a code, in words: "Transparent background is not
        // supported for this model."
        JsonNode* code = error != nullptr ? json_object_get_member(error, "code") : nullptr;
        // A code that is absent or JSON null both count as no code. Any other code must be one of
        // those in isRefusalCode.
        const bool unsupportedInWords = (code == nullptr || json_node_is_null(code)) && message != nullptr &&
                                        std::strstr(message, "not supported") != nullptr;
        namedByParam = param != nullptr && (isRefusalCode(stringMember(error, "code")) || unsupportedInWords);
        // Only one case goes on without a usable param: the refusal is in words and param is
        // missing. The message is then known to be non-null, which the word search below needs.
        // For the background message quoted above, a body carrying "background" yields that path.
        if (!namedByParam && (!unsupportedInWords || param != nullptr)) {
            return std::nullopt;
        }
    } else if (message == nullptr) {
        return std::nullopt;
    }
    for (const std::string& path : optionalRequestMembers()) {
        // Only members still in the body qualify, so a result can always be removed; the retry
        // loop in sendModelRequest depends on this to end.
        if (!hasMemberPath(body, path)) {
            continue;
        }
        const std::string name = leafName(path);
        // A param may give the full path or just the last name. Without one, the leaf name has to
        // stand as a whole word in the message.
        if (namedByParam ? (param == path || param == name) : containsWord(message, name)) {
            return path;
        }
    }
    return std::nullopt;
}

bool hasMemberPath(JsonNode* body, const std::string& path) {
    JsonObject* parent = parentObject(body, path);
    return parent != nullptr && json_object_has_member(parent, leafName(path).c_str());
}

bool removeMemberPath(JsonNode* body, const std::string& path) {
    if (!hasMemberPath(body, path)) {
        return false;
    }
    // Removing the member also frees its value, so anything that quotes the value, such as
    // sentValue, has to run first.
    json_object_remove_member(parentObject(body, path), leafName(path).c_str());
    return true;
}

void rememberRefusedMember(const std::string& modelId, const std::string& path) {
    std::lock_guard lock(refusalsMutex);
    refusals().emplace(modelId, path);
}

// Returns a copy, so the caller can walk it after the lock is released. The mutex is not
// recursive, so nothing called under it may lock it again.
std::vector<std::string> refusedMembersOf(const std::string& modelId) {
    std::lock_guard lock(refusalsMutex);
    std::vector<std::string> members;
    for (const auto& [model, path] : refusals()) {
        if (model == modelId) {
            members.push_back(path);
        }
    }
    return members;
}

void forgetRefusedMembers() {
    std::lock_guard lock(refusalsMutex);
    refusals().clear();
}

HttpReply sendModelRequest(const HttpHeaders& headers, JsonNode* body, Provider provider, const std::string& modelId,
                           const ModelRequestSender& send, const std::vector<std::string>& keptMembers) {
    for (const std::string& path : refusedMembersOf(modelId)) {
        // A kept member is sent even if another request for this model had it refused; the reply
        // then decides.
        if (!isKept(keptMembers, path)) {
            removeMemberPath(body, path);
        }
    }
    // Each pass removes one more member the body carried, so this ends.
    for (;;) {
        // The ten listed members bound the loop: at most ten removals, hence eleven sends.
        HttpReply reply = send(body);
        if (reply.status >= 200 && reply.status <= 299) {
            return reply;
        }
        // A named refusal takes precedence: the reply is tested for an unavailable model only when
        // no removable member was found.
        const std::optional<std::string> refused = refusedOptionalMember(provider, reply, body);
        if (!refused && isUnavailableModelReply(reply, modelId)) {
            throw UnavailableModelError(modelId);
        }
        if (!refused) {
            throw std::runtime_error(httpErrorMessage(reply, headers));
        }
        // Checked before remembering and removing, so the body still holds the value for the
        // message and this failure adds nothing to the set.
        if (isKept(keptMembers, *refused)) {
            throw std::runtime_error(
                "The service refused " + *refused + " " + sentValue(body, *refused) +
                " for this model, and the request cannot do without it: " + serviceMessage(reply, headers));
        }
        // Stored before the retry, so the lesson stays even if the next send throws.
        rememberRefusedMember(modelId, *refused);
        removeMemberPath(body, *refused);
    }
}

HttpReply postModelRequest(const std::string& url, const HttpHeaders& headers, JsonNode* body, Provider provider,
                           const std::string& modelId, unsigned timeoutSeconds, GCancellable* cancellable,
                           const std::vector<std::string>& keptMembers) {
    // The lambda captures by reference, which holds because sendModelRequest calls it only before
    // returning.
    return sendModelRequest(
        headers, body, provider, modelId,
        [&](JsonNode* sent) { return sendJsonRequest(url, headers, sent, timeoutSeconds, cancellable); }, keptMembers);
}
