// Registering a model from the provider's own list: the real dialog asks the loopback server over HTTP, with the
// key from the keyring, and follows every page.
#include "SettingsDialogFixture.h"

#include "support/FakeProviderServer.h"
#include "support/ProviderModelLists.h"

#include <algorithm>
#include <cstdio>

using namespace parlavox_test;

namespace {

const char* const keyNames[] = {"openai_api_key", "claude_ai_api_key", "gemini_api_key"};
const char* const typeIds[] = {"text", "tts", "image_generation"};

class ProviderListTest : public SettingsDialogTest {
protected:
    ProviderListTest() { server.pointProvidersHere(config); }

    // Add, choose the provider as the user does, and open the list.
    ProviderModelPicker& openList(int provider) {
        auto& page = settings.getModelsPage();
        EXPECT_TRUE(click(page.buttonAdd));
        page.dropdownProvider.set_selected(provider);
        page.buttonProviderList.popup();
        return page.buttonProviderList;
    }
    static bool waitForList(ProviderModelPicker& picker) {
        return iterateUntil([&] { return !picker.isLoading(); }, std::chrono::seconds(10));
    }
    // The row of a listed model (its text begins with the id), or null.
    static Gtk::ListBoxRow* rowOf(ProviderModelPicker& picker, const std::string& id) {
        for (int index = 0; auto* row = picker.listModels.get_row_at_index(index); ++index) {
            const std::string text = rowText(row);
            if (text == id || text.rfind(id + " ", 0) == 0)
                return row;
        }
        return nullptr;
    }
    static std::string rowText(Gtk::ListBoxRow* row) {
        auto* label = row != nullptr ? dynamic_cast<Gtk::Label*>(row->get_child()) : nullptr;
        return label != nullptr ? std::string(label->get_text()) : "";
    }
    // A click on a row the list shows.
    static void pick(ProviderModelPicker& picker, const std::string& id) {
        Gtk::ListBoxRow* row = rowOf(picker, id);
        ASSERT_TRUE(row != nullptr && row->get_visible()) << id;
        row->activate();
    }

    FakeProviderServer server;
};

} // namespace

// A user registers a model of each provider without typing its id: the list holds every page, the search narrows
// it, and the pick fills the id, the display name where it is empty, and the type; Save stores it.
TEST_F(ProviderListTest, AModelOfEachProviderIsRegisteredFromItsList) {
    struct Case {
        int provider;
        std::vector<std::string> listed; // every page, without models that cannot generate content
        const char* search;
        const char* picked;
        const char* typedName; // typed before the pick
        const char* nameAfter;
        int typeAfter; // 0 text, 1 TTS, 2 image generation
        std::size_t requests;
        const char* credentialHeader;
    };
    const Case cases[] = {
        {0,
         {"dall-e-3", "gpt-4o-mini-tts", "gpt-5.2", "gpt-image-1.5"},
         "TTS",
         "gpt-4o-mini-tts",
         "",
         "gpt-4o-mini-tts",
         1,
         1,
         "Authorization"},
        {1,
         {"claude-haiku-4-5", "claude-opus-4-8", "claude-sonnet-4-6"},
         "sonnet",
         "claude-sonnet-4-6",
         "Claude at work",
         "Claude at work",
         0,
         2,
         "x-api-key"},
        {2,
         {"gemini-2.5-flash-preview-tts", "gemini-3.1-flash-image", "gemini-3.5-flash"},
         "banana",
         "gemini-3.1-flash-image",
         " ",
         "Nano Banana 2",
         2,
         2,
         "x-goog-api-key"},
    };
    config.addModel("GPT", "gpt-5.2", "openai", "text");
    for (const char* key : keyNames)
        config.setValue(key, std::string("list-") + key);
    serveModelLists(server);
    open();
    auto& page = settings.getModelsPage();
    auto& picker = page.buttonProviderList;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked);
        EXPECT_FALSE(picker.get_visible()) << "only while adding or modifying";
        const std::size_t before = server.requestCount();
        openList(c.provider);
        EXPECT_TRUE(picker.get_visible());
        page.entryCustomName.set_text(c.typedName);
        ASSERT_TRUE(waitForList(picker));
        EXPECT_EQ(std::string(picker.labelStatus.get_text()), "");
        EXPECT_EQ(picker.shownIds(), c.listed);
        const auto sent = server.requests();
        ASSERT_EQ(sent.size(), before + c.requests) << "every page, once";
        EXPECT_NE(sent.back().header(c.credentialHeader).find(std::string("list-") + keyNames[c.provider]),
                  std::string::npos);

        picker.entrySearch.set_text(c.search);
        EXPECT_TRUE(iterateUntil([&] { return picker.shownIds() == std::vector<std::string>{c.picked}; }));
        pick(picker, c.picked);
        EXPECT_FALSE(picker.get_popover()->get_visible());
        EXPECT_EQ(std::string(page.entryModelId.get_text()), c.picked);
        EXPECT_EQ(std::string(page.entryCustomName.get_text()), c.nameAfter);
        EXPECT_EQ(selected(page.dropdownType), c.typeAfter);
        EXPECT_EQ(selected(page.dropdownProvider), c.provider);
        EXPECT_TRUE(config.getTypeOfModel(c.picked).empty()) << "nothing is stored before Save";

        EXPECT_TRUE(click(page.buttonSave));
        EXPECT_EQ(config.getProviderOfModel(c.picked), allProviderTraits()[c.provider].provider);
        EXPECT_EQ(config.getTypeOfModel(c.picked), typeIds[c.typeAfter]);
    }
    EXPECT_EQ(config.getModelNameLists().customNames,
              (std::vector<std::string>{"GPT", "gpt-4o-mini-tts", "Claude at work", "Nano Banana 2"}));

    // Models already registered are marked; the type of a pick stays the user's to change.
    openList(0);
    ASSERT_TRUE(waitForList(picker));
    EXPECT_EQ(rowText(rowOf(picker, "gpt-5.2")), "gpt-5.2 (registered)");
    EXPECT_EQ(rowText(rowOf(picker, "gpt-4o-mini-tts")), "gpt-4o-mini-tts (registered)");
    EXPECT_EQ(rowText(rowOf(picker, "dall-e-3")), "dall-e-3");
    pick(picker, "dall-e-3");
    EXPECT_EQ(selected(page.dropdownType), 2);
    page.dropdownType.set_selected(0);
    EXPECT_TRUE(click(page.buttonSave));
    EXPECT_EQ(config.getTypeOfModel("dall-e-3"), "text");
}

// A model from an OpenAI-compatible list keeps the provider asked, even when its id holds another provider's word.
TEST_F(ProviderListTest, APickKeepsTheProviderAsked) {
    server.setHandler("/v1/models", [](const RecordedRequest&) {
        return jsonReply(R"({"object":"list","data":[{"id":"claude-sonnet-4-6"},{"id":"gemini-3.5-flash"}]})");
    });
    open();
    auto& page = settings.getModelsPage();
    auto& picker = openList(0);
    ASSERT_TRUE(waitForList(picker));
    pick(picker, "claude-sonnet-4-6");
    EXPECT_EQ(selected(page.dropdownProvider), 0);
    page.entryCustomName.set_text("Gemini through the gateway");
    EXPECT_EQ(selected(page.dropdownProvider), 0) << "the names no longer move the provider";
    EXPECT_TRUE(click(page.buttonSave));
    EXPECT_EQ(config.getProviderOfModel("claude-sonnet-4-6"), Provider::OpenAI);
}

// A model past its shutdown day is not offered, and one shut down within weeks says until when; the days are
// counted from the real one, so the outcome is the same on any day.
TEST_F(ProviderListTest, ShutDownModelsAreNotOfferedAndNearShutdownsSayUntilWhen) {
    const auto dayIn = [](int days) {
        g_autoptr(GDateTime) now = g_date_time_new_now_local();
        g_autoptr(GDateTime) then = g_date_time_add_days(now, days);
        g_autofree gchar* text = g_date_time_format(then, "%Y-%m-%d");
        return std::string(text);
    };
    const std::string soon = dayIn(19);
    const std::string list = R"({"object":"list","data":[{"id":"gpt-5","shutdown_date":")" + dayIn(-7) +
                             R"("},{"id":"tts-1","shutdown_date":")" + soon +
                             R"("},{"id":"gpt-4.1","shutdown_date":")" + dayIn(200) +
                             R"("},{"id":"gpt-6.1-sol","shutdown_date":null}]})";
    server.setHandler("/v1/models", [list](const RecordedRequest&) { return jsonReply(list); });
    open(1); // Polish
    auto& picker = openList(0);
    ASSERT_TRUE(waitForList(picker));
    EXPECT_EQ(picker.shownIds(), (std::vector<std::string>{"gpt-4.1", "gpt-6.1-sol", "tts-1"}));
    EXPECT_EQ(rowText(rowOf(picker, "tts-1")), "tts-1 (do " + soon + ")");
    EXPECT_EQ(rowText(rowOf(picker, "gpt-4.1")), "gpt-4.1");
}

// Each failure is one line in the interface language, with the service's own words where it sends any; the form
// stays open for an id typed by hand.
TEST_F(ProviderListTest, FailuresAreOneLineAndTheIdCanStillBeTyped) {
    struct Case {
        const char* name;
        int language;
        int provider;
        const char* key;
        ScriptedReply reply;
        const char* shown;
    };
    const Case cases[] = {
        {"no key", 1, 1, "", jsonReply("{}"),
         "Nie zapisano klucza API dla Claude AI. Dodaj go w sekcji Klucze API albo wpisz identyfikator modelu."},
        {"refused key", 0, 0, "sk-wrong-list-key",
         jsonReply(
             R"({"error":{"message":"Incorrect API key provided: sk-wrong-list-key.","type":"invalid_request_error",
                    "code":"invalid_api_key"}})",
             401),
         "The list could not be loaded: HTTP 401: Incorrect API key provided: [hidden]."},
        {"connection lost", 2, 2, "k", closedWithoutReply(), "无法加载列表：Connection terminated unexpectedly"},
        {"not a list", 0, 1, "k", jsonReply("<html>\n  <body>Bad gateway</body>\n</html>\n"),
         "The provider's answer is not a model list: <html> <body>Bad gateway</body> </html>"},
    };
    int typed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.setValue(keyNames[c.provider], c.key);
        if (*c.key == '\0')
            pointProvidersAt(config, "https://parlavox-test.invalid");
        else
            server.pointProvidersHere(config);
        server.setFallbackReply(c.reply);
        const std::size_t before = server.requestCount();
        open(c.language);
        auto& page = settings.getModelsPage();
        auto& picker = openList(c.provider);
        EXPECT_EQ(std::string(picker.get_label()), text(c.language, "choose_from_provider_list"));
        ASSERT_TRUE(waitForList(picker));
        EXPECT_EQ(std::string(picker.labelStatus.get_text()), c.shown);
        EXPECT_TRUE(picker.shownIds().empty());
        if (*c.key == '\0') {
            EXPECT_EQ(server.requestCount(), before) << "no request goes out without a key";
        }

        picker.popdown();
        const std::string id = "typed-model-" + std::to_string(++typed);
        page.entryModelId.set_text(id);
        page.entryCustomName.set_text(id);
        EXPECT_TRUE(click(page.buttonSave));
        EXPECT_EQ(config.getProviderOfModel(id), allProviderTraits()[c.provider].provider);
        settings.close();
    }
}

// The list is asked for on a worker: against a server that answers after two seconds the window keeps turning.
TEST_F(ProviderListTest, ASlowListDoesNotHoldUpTheWindow) {
    serveModelLists(server, std::chrono::milliseconds(2000));
    open();
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto& picker = openList(0);
    auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_TRUE(picker.isLoading());
    EXPECT_EQ(std::string(picker.labelStatus.get_text()), text(0, "model_list_loading"));
    longest = std::max(longest, longestTurnUntil([&] { return !picker.isLoading(); }, std::chrono::seconds(10)));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    std::printf("[ measured ] longest main-loop turn while the list loaded for %lld ms: %lld ms\n",
                static_cast<long long>(waited.count()), static_cast<long long>(longest.count()));
    EXPECT_EQ(picker.shownIds().size(), 4u) << picker.labelStatus.get_text();
    // Generous: a window that waits for the server stalls for two seconds.
    EXPECT_LT(longest, std::chrono::milliseconds(1000));
}

// A name that a pick filled in follows the next pick, so no model is saved under another model's name; a name the
// user typed, and the stored name of a model being modified, stay.
TEST_F(ProviderListTest, ANextPickReplacesOnlyTheNameThePickBeforeFilledIn) {
    struct Step {
        const char* typedBefore; // typed into the name before the pick; nullptr leaves the name as it is
        const char* picked;
        const char* nameAfter;
    };
    struct Case {
        const char* name;
        int provider;
        bool modifying; // the model registered first is modified instead of a new one added
        std::vector<Step> steps;
        const char* saved; // the name the last pick is saved under
    };
    const Case cases[] = {
        {"display names",
         1,
         false,
         {{nullptr, "claude-opus-4-8", "Claude Opus 4.8"},
          {nullptr, "claude-sonnet-4-6", "Claude Sonnet 4.6"},
          {"Claude at work", "claude-haiku-4-5", "Claude at work"},
          {nullptr, "claude-opus-4-8", "Claude at work"}},
         "Claude at work"},
        {"ids as names", 0, false, {{nullptr, "gpt-5.2", "gpt-5.2"}, {nullptr, "dall-e-3", "dall-e-3"}}, "dall-e-3"},
        {"a name emptied by hand is filled again",
         2,
         false,
         {{nullptr, "gemini-3.5-flash", "Gemini 3.5 Flash"},
          {"", "gemini-3.1-flash-image", "Nano Banana 2"},
          {nullptr, "gemini-2.5-flash-preview-tts", "Gemini 2.5 Flash Preview TTS"}},
         "Gemini 2.5 Flash Preview TTS"},
        {"a stored name",
         1,
         true,
         {{nullptr, "claude-sonnet-4-6", "Claude"}, {nullptr, "claude-opus-4-8", "Claude"}},
         "Claude"},
    };
    for (const char* key : keyNames)
        config.setValue(key, std::string("list-") + key);
    serveModelLists(server);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int model = static_cast<int>(config.getModelNameLists().modelNames.size()) - 1; model >= 0; --model)
            config.removeModel(model);
        config.addModel("Claude", "claude-haiku-4-5", "claude_ai", "text");
        open();
        auto& page = settings.getModelsPage();
        auto& picker = page.buttonProviderList;
        if (c.modifying) {
            page.dropdownModels.set_selected(0);
            EXPECT_TRUE(click(page.buttonModify));
        } else {
            EXPECT_TRUE(click(page.buttonAdd));
            page.dropdownProvider.set_selected(c.provider);
        }
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.picked);
            if (step.typedBefore != nullptr)
                page.entryCustomName.set_text(step.typedBefore);
            picker.popup();
            ASSERT_TRUE(waitForList(picker));
            pick(picker, step.picked);
            EXPECT_EQ(std::string(page.entryModelId.get_text()), step.picked);
            EXPECT_EQ(std::string(page.entryCustomName.get_text()), step.nameAfter);
        }
        EXPECT_TRUE(click(page.buttonSave));
        const ModelNameLists lists = config.getModelNameLists();
        const auto stored = std::find(lists.modelNames.begin(), lists.modelNames.end(), c.steps.back().picked);
        ASSERT_NE(stored, lists.modelNames.end());
        EXPECT_EQ(lists.customNames[static_cast<std::size_t>(stored - lists.modelNames.begin())], c.saved);
        settings.close();
    }
}
