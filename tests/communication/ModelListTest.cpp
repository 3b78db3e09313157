// The providers' model lists over real HTTP to a loopback server: every page followed, ids and names as the
// services give them, types guessed, and failures that say what happened.
#include "communication/ModelListRequest.h"
#include "config/AppConfig.h"
#include "support/FakeProviderServer.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace parlavox_test;

namespace {

// One provider's list as the fake server plays it. secondPage and secondQuery are either both set
// or both null: a null pair means a single page, and the test then expects one request instead of
// two.
struct ProviderLists {
    Provider provider;
    const char* keyName;
    const char* path;
    const char* firstPage;
    const char* secondPage;
    const char* secondQuery; // the query that asks for the second page
    const char* credentialHeader;
};

// The rows are matched by index with the expected models in EveryPageOfEachProviderIsRead, so a
// row added or moved here must be added or moved there. The second queries follow from the first
// pages: Anthropic's carries the last_id of page one, and Gemini's carries nextPageToken
// percent-encoded, so "page+2/=" becomes "page%2B2%2F%3D".
const std::vector<ProviderLists> providers = {
    // OpenAI sends everything at once; a compatible server may still answer the same path.
    {Provider::OpenAI, "openai_api_key", "/v1/models",
     R"({"object":"list","data":[{"id":"gpt-5.2","object":"model"},{"id":"gpt-image-1.5"},{"id":"gpt-4o-mini-tts"}]})",
     nullptr, nullptr, "Authorization"},
    {Provider::Anthropic, "claude_ai_api_key", "/v1/models",
     R"({"data":[{"id":"claude-opus-4-8","display_name":"Claude Opus 4.8","type":"model"}],"has_more":true,
         "first_id":"claude-opus-4-8","last_id":"claude-opus-4-8"})",
     R"({"data":[{"id":"claude-sonnet-4-6","display_name":"Claude Sonnet 4.6"}],"has_more":false,
         "last_id":"claude-sonnet-4-6"})",
     "limit=1000&after_id=claude-opus-4-8", "x-api-key"},
    {Provider::Gemini, "gemini_api_key", "/v1beta/models",
     R"({"models":[{"name":"models/gemini-3.5-flash","displayName":"Gemini 3.5 Flash",
         "supportedGenerationMethods":["generateContent","countTokens"]},
        {"name":"models/text-embedding-005","supportedGenerationMethods":["embedContent"]}],
        "nextPageToken":"page+2/="})",
     R"({"models":[{"name":"models/gemini-3.1-flash-image","displayName":"Nano Banana 2",
         "supportedGenerationMethods":["generateContent"]},
        {"name":"models/imagen-4.0-generate-001","supportedGenerationMethods":["predict"]}]})",
     "pageSize=1000&pageToken=page%2B2%2F%3D", "x-goog-api-key"},
};

// GoogleTest builds a new fixture for each test, so keys, handlers and recorded requests do not
// carry over from one test to the next.
class ModelList : public testing::Test {
protected:
    void SetUp() override {
        // Keys in the environment of whoever runs the tests must not play a part: the last check
        // of FailuresSayWhatHappened depends on Gemini having no key at all. The variables stay
        // unset for the rest of the process.
        for (const char* name : {"OPENAI_API_KEY", "ANTHROPIC_API_KEY", "GEMINI_API_KEY"}) {
            g_unsetenv(name);
        }
        // Has to happen before a request is made, or the request would go to the address the
        // settings give by default.
        server.pointProvidersHere(config);
    }

    // Answers the provider's list path with its pages, chosen by the query.
    void serve(const ProviderLists& lists) {
        // The row is captured by value, and its pointers refer to string literals, so the handler
        // may outlive the caller's reference. OpenAI and Anthropic share the path /v1/models, so
        // the handler set for Anthropic has to take the place of the one set for OpenAI.
        server.setHandler(lists.path, [lists](const RecordedRequest& request) {
            // The null check comes first so that a null pointer is never compared. The query is
            // matched exactly as sent, still percent-encoded; any other query, that of the first
            // request included, gets the first page.
            const bool second = lists.secondQuery != nullptr && request.query == lists.secondQuery;
            return jsonReply(second ? lists.secondPage : lists.firstPage);
        });
    }

    AppConfig config;
    FakeProviderServer server;
};

TEST_F(ModelList, EveryPageOfEachProviderIsRead) {
    // In the order of the providers table. Two Gemini models are missing on purpose:
    // text-embedding-005 and imagen-4.0-generate-001 do not offer generateContent. OpenAI's page
    // has no display names, so those are expected empty.
    const std::vector<std::vector<ListedModel>> expected = {
        {{"gpt-5.2", "", "text"}, {"gpt-image-1.5", "", "image_generation"}, {"gpt-4o-mini-tts", "", "tts"}},
        {{"claude-opus-4-8", "Claude Opus 4.8", "text"}, {"claude-sonnet-4-6", "Claude Sonnet 4.6", "text"}},
        {{"gemini-3.5-flash", "Gemini 3.5 Flash", "text"},
         {"gemini-3.1-flash-image", "Nano Banana 2", "image_generation"}},
    };
    for (std::size_t index = 0; index < providers.size(); ++index) {
        const ProviderLists& lists = providers[index];
        SCOPED_TRACE(providerTraits(lists.provider).id);
        config.setValue(lists.keyName, "list-key");
        serve(lists);
        // The server keeps counting through the loop, so each provider's requests are found from
        // this offset: OpenAI starts at 0 and sends one, Anthropic starts at 1 and sends two,
        // Gemini starts at 3 and sends two.
        const std::size_t before = server.requestCount();
        const std::vector<ListedModel> models = requestModelList(lists.provider, config);
        // Fatal, because the loop below indexes both lists with the same counter and would read
        // past the end of the shorter one.
        ASSERT_EQ(models.size(), expected[index].size());
        for (std::size_t m = 0; m < models.size(); ++m) {
            EXPECT_EQ(models[m].id, expected[index][m].id);
            EXPECT_EQ(models[m].displayName, expected[index][m].displayName);
            EXPECT_EQ(models[m].type, expected[index][m].type);
        }
        const auto sent = server.requests();
        // Fatal as well, since sent[before] below exists only if a request arrived. An exact count
        // also catches a needless third request after the last page.
        ASSERT_EQ(sent.size(), before + (lists.secondPage != nullptr ? 2 : 1));
        EXPECT_EQ(sent[before].method, "GET");
        // Searched for rather than compared, so that a scheme word in front of the key, as the
        // Authorization header has, does not matter.
        EXPECT_NE(sent[before].header(lists.credentialHeader).find("list-key"), std::string::npos);
        // With the count checked above, the last request is the one for the second page.
        if (lists.secondQuery != nullptr) {
            EXPECT_EQ(sent.back().query, lists.secondQuery);
        }
    }
}

TEST_F(ModelList, FailuresSayWhatHappened) {
    // One scripted answer and the error it must lead to. detail is the whole text of what(), not a
    // part of it.
    struct Case {
        const char* name;
        Provider provider;
        const char* key;
        ScriptedReply reply;
        ModelListError::Kind kind;
        const char* detail;
    };
    // The refused key shows that a key repeated in the server's message is masked: "bad-key" comes
    // out as "[hidden]". The other cases use the key "k", a letter that appears in none of their
    // details, so masking cannot change them. A body that is no model list is quoted as it is,
    // unless it holds an error message, which is then shown instead.
    const std::vector<Case> cases = {
        {"refused key", Provider::OpenAI, "bad-key",
         jsonReply(R"({"error":{"message":"Incorrect API key provided: bad-key.","code":"invalid_api_key"}})", 401),
         ModelListError::Kind::Refused, "HTTP 401: Incorrect API key provided: [hidden]."},
        {"not a list", Provider::Anthropic, "k", jsonReply("<html>proxy</html>"), ModelListError::Kind::Unreadable,
         "<html>proxy</html>"},
        {"an error document with status 200", Provider::Gemini, "k",
         jsonReply(R"({"error":{"message":"Quota exceeded"}})"), ModelListError::Kind::Unreadable, "Quota exceeded"},
        {"connection closed", Provider::OpenAI, "k", closedWithoutReply(), ModelListError::Kind::Network,
         "Connection terminated unexpectedly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.setValue(std::string(providerTraits(c.provider).apiKeyName), c.key);
        // This test sets no handler, so the fallback reply answers whatever path the provider's
        // request uses.
        server.setFallbackReply(c.reply);
        try {
            requestModelList(c.provider, config);
            // Not fatal, so the remaining cases still run. The same goes for a wrong kind or text
            // below.
            ADD_FAILURE() << "no failure";
        } catch (const ModelListError& error) {
            EXPECT_EQ(error.kind, c.kind);
            EXPECT_EQ(std::string(error.what()), c.detail);
        }
    }
    // Without a key only a local server is asked.
    config.setValue("gemini_api_key", "");
    const std::size_t before = server.requestCount();
    // The address must not be local, because a local server may be asked without a key. The
    // top-level name .invalid is reserved and never resolves, so even a request sent by mistake
    // would reach no real service.
    pointProvidersAt(config, "https://parlavox-test.invalid");
    try {
        requestModelList(Provider::Gemini, config);
        ADD_FAILURE() << "no failure";
    } catch (const ModelListError& error) {
        // NoKey rather than Network shows that the key is checked before a connection is tried.
        EXPECT_EQ(error.kind, ModelListError::Kind::NoKey);
    }
    EXPECT_EQ(server.requestCount(), before);
}

// OpenAI lists models past their shutdown day too: those are left out, and a shutdown within 60 days is shown.
// The day is handed in, so the outcome does not depend on the day the test runs.
TEST_F(ModelList, ShutDownModelsAreLeftOutAndNearShutdownsShown) {
    config.setValue("openai_api_key", "list-key");
    // One entry for each way the date can appear: a day, null, no field at all, and text that is
    // no date. The last three must all keep the model listed without a day.
    server.setHandler("/v1/models", [](const RecordedRequest&) {
        return jsonReply(R"({"object":"list","data":[
            {"id":"gpt-5","object":"model","created":1754425777,"owned_by":"system","shutdown_date":"2026-12-11"},
            {"id":"gpt-image-1.5","shutdown_date":"2026-12-18"},
            {"id":"tts-1","shutdown_date":"2027-01-06"},
            {"id":"gpt-4.1","shutdown_date":"2027-02-16"},
            {"id":"gpt-4o","shutdown_date":"2027-02-17"},
            {"id":"gpt-6.1-sol","shutdown_date":null},
            {"id":"gpt-realtime-2.1-mini"},
            {"id":"o9","shutdown_date":"soon"},
            {"id":"gpt-3","shutdown_date":"2001-01-01"}]})");
    });
    struct Case {
        const char* today;
        std::vector<std::pair<std::string, std::string>> expected; // id, shownUntil
    };
    // The cases sit on the limits. On 2026-12-18 gpt-image-1.5 is shut down that very day and is
    // already gone; gpt-4.1 on 2027-02-16 is exactly 60 days away and shows its day, while gpt-4o,
    // one day later, is 61 away and shows none. On 2027-01-06 gpt-4o is 42 days away, so its day
    // appears.
    const std::vector<Case> cases = {
        {"2026-12-18",
         {{"tts-1", "2027-01-06"},
          {"gpt-4.1", "2027-02-16"},
          {"gpt-4o", ""},
          {"gpt-6.1-sol", ""},
          {"gpt-realtime-2.1-mini", ""},
          {"o9", ""}}},
        {"2026-12-10",
         {{"gpt-5", "2026-12-11"},
          {"gpt-image-1.5", "2026-12-18"},
          {"tts-1", "2027-01-06"},
          {"gpt-4.1", ""},
          {"gpt-4o", ""},
          {"gpt-6.1-sol", ""},
          {"gpt-realtime-2.1-mini", ""},
          {"o9", ""}}},
        {"2027-01-06",
         {{"gpt-4.1", "2027-02-16"},
          {"gpt-4o", "2027-02-17"},
          {"gpt-6.1-sol", ""},
          {"gpt-realtime-2.1-mini", ""},
          {"o9", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today);
        // Collected as pairs in the order returned, so one comparison catches a missing model, an
        // extra one, a wrong day and a changed order.
        std::vector<std::pair<std::string, std::string>> listed;
        for (const ListedModel& model : requestModelList(Provider::OpenAI, config, c.today)) {
            listed.emplace_back(model.id, model.shownUntil);
        }
        EXPECT_EQ(listed, c.expected);
    }
    // Without a day given, the real one counts: a model shut down in 2001 is not listed.
    std::vector<std::string> ids;
    for (const ListedModel& model : requestModelList(Provider::OpenAI, config)) {
        ids.push_back(model.id);
    }
    // Only these two ids can be checked whatever the real day is: one was shut down long ago and
    // the other has no shutdown day. The rest drop out as their days pass.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "gpt-3"), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "gpt-6.1-sol"), 1);
}

TEST(ModelListPage, IdsAndNamesAreUtf8WhateverTheEscapes) {
    // The JSON reader lets an octal or broken \u escape through as raw bytes.
    const ModelListPage page = parseModelListPage(
        Provider::OpenAI, R"({"object":"list","data":[{"id":"gpt\udet-4o","display_name":"a\200"}]})");
    // The broken id must not make the model disappear. The check is fatal because models[0] is
    // read next.
    ASSERT_EQ(page.models.size(), 1u);
    for (const std::string& text : {page.models[0].id, page.models[0].displayName}) {
        // What replaces the bad bytes is left open; only valid UTF-8 is required. With the length
        // given, g_utf8_validate also rejects a zero byte inside the text.
        EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) << text;
    }
}

TEST(ModelTypeGuess, WordsInTheIdDecide) {
    // The match ignores case, as "TTS" shows. Realtime and audio models count as "tts", and an id
    // with none of the known words, such as "o4-mini", falls back to "text".
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"gpt-4o-mini-tts", "tts"},
        {"gemini-2.5-flash-preview-TTS", "tts"},
        {"gpt-image-1-mini", "image_generation"},
        {"imagen-4.0-generate-001", "image_generation"},
        {"dall-e-3", "image_generation"},
        {"gemini-3-pro-image", "image_generation"},
        {"gpt-realtime-2.1-mini", "tts"},
        {"gpt-4o-realtime-preview", "tts"},
        {"gpt-audio-mini", "tts"},
        {"claude-opus-4-8", "text"},
        {"o4-mini", "text"},
    };
    for (const auto& [id, type] : cases) {
        EXPECT_EQ(guessModelType(id), type) << id;
    }
}

} // namespace
