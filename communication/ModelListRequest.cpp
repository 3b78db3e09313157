/*
 * Fetches a provider's model list page by page and reduces it to the models worth offering.
 * requestModelList checks the key, then loops: pageUrl builds the address from the last page
 * token, parseModelListPage turns the reply into models and the next token, and an empty token
 * ends the loop. Only the complete list goes through modelsServedOn, which drops models by
 * shutdown day. Failures in the key check, transport, status or parsing leave as ModelListError,
 * with credentials taken out of texts that come from a service reply.
 */
#include "communication/ModelListRequest.h"

#include "communication/HttpExchange.h"
#include "communication/JsonBody.h"
#include "communication/JsonReply.h"
#include "communication/ServiceEndpoints.h"
#include "config/TextHelpers.h"
#include "text/ProviderTraits.h"
#include "text/RoleTraits.h"

#include <glib.h>

#include <cstdio>
#include <optional>
#include <set>

namespace {

// A list that keeps going is a broken server, not a provider with that many models.
constexpr int maximumPages = 100;

bool containsText(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// An empty page means the first one and adds no token. Tokens are percent-encoded, since
// characters such as "&" or "=" in one would otherwise change the query. OpenAI's list is asked
// for without paging.
std::string pageUrl(Provider provider, const std::string& base, const std::string& page) {
    if (provider == Provider::OpenAI) {
        return base + "/v1/models";
    }
    g_autofree gchar* escaped = g_uri_escape_string(page.c_str(), nullptr, FALSE);
    const std::string token(escaped);
    if (provider == Provider::Anthropic) {
        return base + "/v1/models?limit=1000" + (page.empty() ? "" : "&after_id=" + token);
    }
    return base + "/v1beta/models?pageSize=1000" + (page.empty() ? "" : "&pageToken=" + token);
}

// The JSON reader lets some broken escapes through as raw bytes, so what it gives is made UTF-8.
std::string textOf(const char* text) {
    return text != nullptr ? makeValidUtf8(text) : std::string();
}

bool generatesContent(JsonObject* model) {
    JsonArray* methods = arrayMember(model, "supportedGenerationMethods");
    // A model without a list of methods counts as having none, so parseModelListPage leaves it
    // out.
    const guint count = methods != nullptr ? json_array_get_length(methods) : 0;
    for (guint index = 0; index < count; ++index) {
        JsonNode* method = json_array_get_element(methods, index);
        if (JSON_NODE_HOLDS_VALUE(method) && json_node_get_value_type(method) == G_TYPE_STRING &&
            g_strcmp0(json_node_get_string(method), "generateContent") == 0) {
            return true;
        }
    }
    return false;
}

// The service's own message in an error document, else the body.
std::string serviceMessage(const std::string& body) {
    JsonReply reply(body);
    const char* message = stringMember(objectMember(reply.rootObject(), "error"), "message");
    // The text belongs to the local reply, so it is copied before that goes out of scope. An empty
    // message falls back to the body too.
    return message != nullptr && *message != '\0' ? std::string(message) : body;
}

// Days shown ahead of a shutdown.
constexpr int shutdownNoticeDays = 60;

// The day of a YYYY-MM-DD text, or nothing.
std::optional<GDate> dayOf(const std::string& text) {
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    char end = 0;
    // Exactly three conversions must succeed: a fourth means %c found a character left over after
    // the day, as in "2025-01-1x". The calendar check then refuses days such as 2025-02-30, which
    // g_date_set_dmy must not be given.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4u-%2u-%2u%c", &year, &month, &day, &end) != 3 ||
        !g_date_valid_dmy(static_cast<GDateDay>(day), static_cast<GDateMonth>(month), static_cast<GDateYear>(year))) {
        return std::nullopt;
    }
    GDate date;
    g_date_clear(&date, 1);
    g_date_set_dmy(&date, static_cast<GDateDay>(day), static_cast<GDateMonth>(month), static_cast<GDateYear>(year));
    return date;
}

std::string localToday() {
    g_autoptr(GDateTime) now = g_date_time_new_now_local();
    g_autofree gchar* text = now != nullptr ? g_date_time_format(now, "%Y-%m-%d") : nullptr;
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

std::vector<ListedModel> modelsServedOn(std::vector<ListedModel> models, const std::string& today) {
    const std::optional<GDate> now = dayOf(today);
    if (!now) {
        // Without a readable day nothing can be judged, so the list goes back unfiltered; this
        // also covers localToday() returning "".
        return models;
    }
    std::vector<ListedModel> served;
    for (ListedModel& model : models) {
        const std::optional<GDate> shutdown = dayOf(model.shutdownDate);
        // Counts from today to the shutdown. With today 2025-01-01, a shutdown on 2025-01-01 gives
        // 0 and the model is dropped, 2025-03-02 gives 60 and the date is shown, and 2025-03-03
        // gives 61 and the model is kept without it. A missing or unreadable date is treated like
        // 61.
        const int daysLeft = shutdown ? g_date_days_between(&*now, &*shutdown) : shutdownNoticeDays + 1;
        if (daysLeft <= 0) {
            continue;
        }
        model.shownUntil = daysLeft <= shutdownNoticeDays ? model.shutdownDate : std::string();
        served.push_back(std::move(model));
    }
    return served;
}

std::string guessModelType(const std::string& modelId) {
    const std::string id = asciiLower(modelId);
    // Text is what remains when no word matches. Speech words are tested first, so an id with both
    // a speech and an image word becomes speech.
    ModelType type = ModelType::Text;
    // The Realtime and audio models speak too.
    if (containsText(id, "tts") || containsText(id, "realtime") || containsText(id, "gpt-audio")) {
        type = ModelType::Speech;
    } else if (containsText(id, "image") || containsText(id, "dall-e")) {
        type = ModelType::Image; // "imagen" too
    }
    return std::string(modelTypeId(type));
}

ModelListPage parseModelListPage(Provider provider, const std::string& body) {
    JsonReply reply(body);
    JsonObject* root = reply.rootObject();
    const bool gemini = provider == Provider::Gemini;
    JsonArray* models = arrayMember(root, gemini ? "models" : "data");
    if (models == nullptr) {
        // Gemini leaves out the member when there are no models at all.
        if (gemini && root != nullptr && !json_object_has_member(root, "error")) {
            return {};
        }
        // The detail is the service's message when the body is an error document, otherwise the
        // whole body.
        throw ModelListError(ModelListError::Kind::Unreadable, serviceMessage(body));
    }
    ModelListPage page;
    const guint count = json_array_get_length(models);
    for (guint index = 0; index < count; ++index) {
        JsonObject* model = objectElement(models, index);
        // An element that is not an object makes model nullptr, which comes out here as an empty
        // id and is skipped below.
        std::string id = textOf(stringMember(model, gemini ? "name" : "id"));
        if (gemini && id.rfind("models/", 0) == 0) {
            id.erase(0, 7);
        }
        if (id.empty() || (gemini && !generatesContent(model))) {
            continue;
        }
        const std::string name = textOf(stringMember(model, gemini ? "displayName" : "display_name"));
        page.models.push_back({id, name, guessModelType(id), textOf(stringMember(model, "shutdown_date")), {}});
    }
    if (provider == Provider::Anthropic) {
        JsonNode* more = root != nullptr ? json_object_get_member(root, "has_more") : nullptr;
        if (more != nullptr && JSON_NODE_HOLDS_VALUE(more) && json_node_get_boolean(more)) {
            page.nextPage = textOf(stringMember(root, "last_id"));
            // When more pages are announced without a last_id, the id of the last model kept
            // serves as the cursor, as after_id takes a model id.
            if (page.nextPage.empty() && !page.models.empty()) {
                page.nextPage = page.models.back().id;
            }
        }
    } else if (gemini) {
        page.nextPage = textOf(stringMember(root, "nextPageToken"));
    }
    return page;
}

std::vector<ListedModel> requestModelList(Provider provider, const AppConfig& config, const std::string& today) {
    const std::string base = getProviderBaseUrl(config, provider);
    const std::string key = trimText(config.getApiKey(getApiKeyName(provider), KeyringAccess::AskToUnlock));
    // An empty key passes only for a local server, but a key that is set must be usable there as
    // well.
    if ((key.empty() && !isLoopbackBaseUrl(base)) || (!key.empty() && !isUsableApiKey(key))) {
        throw ModelListError(ModelListError::Kind::NoKey, "");
    }
    const HttpHeaders headers = makeProviderHeaders(provider, key);
    std::vector<ListedModel> models;
    std::set<std::string> seenPages;
    std::string page;
    // Reaching the page limit is not an error: the models collected so far are returned.
    for (int pages = 0; pages < maximumPages; ++pages) {
        HttpReply reply;
        try {
            reply = sendGetRequest(pageUrl(provider, base, page), headers, getHttpTimeoutSeconds(config));
        } catch (const std::runtime_error& error) {
            throw ModelListError(ModelListError::Kind::Network, error.what());
        }
        if (reply.status < 200 || reply.status > 299) {
            // A service may repeat the key it was sent in its message, so the text is cleaned
            // against the request headers before it can be shown.
            throw ModelListError(
                ModelListError::Kind::Refused,
                withoutCredentials("HTTP " + std::to_string(reply.status) + ": " + serviceMessage(reply.body),
                                   headers));
        }
        ModelListPage listed;
        try {
            listed = parseModelListPage(provider, reply.body);
        } catch (const ModelListError& error) {
            // Thrown anew with the same kind because parseModelListPage knows nothing of the
            // headers, and its detail may hold the whole body.
            throw ModelListError(error.kind, withoutCredentials(error.what(), headers));
        }
        models.insert(models.end(), listed.models.begin(), listed.models.end());
        // insert() reports false for a token already followed, so a server that hands out the same
        // cursor again ends the loop instead of repeating pages.
        if (listed.nextPage.empty() || !seenPages.insert(listed.nextPage).second) {
            break;
        }
        page = listed.nextPage;
    }
    return modelsServedOn(std::move(models), today.empty() ? localToday() : today);
}
