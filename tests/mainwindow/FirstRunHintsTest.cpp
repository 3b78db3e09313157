// A first-time user learns why nothing can be sent yet: no model of the role's type, or no API key for the chosen
// model's provider. The hint speaks the interface language, never enters the form, and goes once the settings
// dialog has fixed the cause.
#include "MainWindowFixture.h"

#include <glib.h>

using parlavox_test::iterateUntil;

class FirstRunHintsTest : public MainWindowFixture {
protected:
    void SetUp() override {
        for (const char* variable : {"OPENAI_API_KEY", "ANTHROPIC_API_KEY", "GEMINI_API_KEY"}) {
            g_unsetenv(variable);
        }
        forgetKeys();
    }

    void TearDown() override {
        MainWindowFixture::TearDown();
        forgetKeys();
    }

    // The keyring outlives the test.
    void forgetKeys() {
        for (const char* key : {"openai_api_key", "claude_ai_api_key", "gemini_api_key"}) {
            config.setValue(key, "");
        }
    }

    // What the settings dialog does after it stored a model or a key.
    void settingsChanged() {
        window->getSettingsDialog().signalSettingsChanged.emit();
        settle();
    }

    std::string hint() { return window->getStartHint().get_visible() ? window->getStartHint().get_text() : ""; }
    std::string tooltip(std::string_view name) { return widget<Gtk::Widget>(name).get_tooltip_text(); }

    // No text view holds the hint: it is neither stored for the role nor sent.
    void expectFormUntouched() {
        for (const auto& [name, named] : window->getNamedWidgets()) {
            if (auto* scrolled = dynamic_cast<Gtk::ScrolledWindow*>(named)) {
                if (auto* view = dynamic_cast<Gtk::TextView*>(scrolled->get_child())) {
                    EXPECT_EQ(view->get_buffer()->get_text(true), "") << name;
                }
            }
        }
    }
};

TEST_F(FirstRunHintsTest, WithoutAModelTheWindowSaysWhereToAddOneInEachLanguage) {
    struct Case {
        guint language;
        const char* text;
        const char* speech;
    };
    const Case cases[] = {
        {0,
         "No model of the type “Text” has been added yet. Add one in Settings → AI models, where you can choose "
         "from the provider's list.",
         "No model of the type “TTS” has been added yet. Add one in Settings → AI models, where you can choose "
         "from the provider's list."},
        {1,
         "Nie dodano jeszcze żadnego modelu typu „Tekst”. Dodaj go w: Ustawienia → Modele AI, gdzie można go "
         "wybrać z listy dostawcy.",
         "Nie dodano jeszcze żadnego modelu typu „TTS”. Dodaj go w: Ustawienia → Modele AI, gdzie można go "
         "wybrać z listy dostawcy."},
        {2, "尚未添加“文本”类型的模型。请在“设置 → AI 模型”中添加，可从提供商的列表中选择。",
         "尚未添加“TTS”类型的模型。请在“设置 → AI 模型”中添加，可从提供商的列表中选择。"},
    };
    openWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        selectInterfaceLanguage(c.language);
        selectRole("translator");
        EXPECT_EQ(hint(), c.text);
        EXPECT_EQ(tooltip("dropdownAIModel"), c.text);
        EXPECT_EQ(tooltip("buttonSubmit"), c.text);
        selectRole("speaker");
        EXPECT_EQ(hint(), c.speech);
        EXPECT_EQ(tooltip("buttonProcessTTS"), c.speech);
        expectFormUntouched();
    }

    // A speech model only settles the speaker.
    config.setValue("openai_api_key", "test-openai-key");
    config.addModel("Voice", "gpt-4o-mini-tts", "openai", "tts");
    settingsChanged();
    EXPECT_EQ(hint(), "");
    EXPECT_EQ(tooltip("buttonProcessTTS"), "");
    EXPECT_EQ(tooltip("dropdownAIModel"), "");
    selectRole("translator");
    EXPECT_EQ(hint(), cases[2].text);

    config.addModel("GPT", "gpt-4.1", "openai", "text");
    settingsChanged();
    EXPECT_FALSE(window->getStartHint().get_visible());
    EXPECT_EQ(tooltip("buttonSubmit"), "");
    EXPECT_EQ(tooltip("dropdownAIModel"), "");
    expectFormUntouched();
}

TEST_F(FirstRunHintsTest, AModelWithoutItsProvidersKeySaysSoUntilTheKeyIsStored) {
    config.addModel("Claude", "claude-sonnet-4", "claude_ai", "text");
    config.addModel("GPT", "gpt-4.1", "openai", "text");
    openWindow();
    ASSERT_EQ(window->getCurrentAIModel(), "claude-sonnet-4");
    const std::string claudeHint =
        "No API key for Claude AI has been saved, so this model cannot answer. Add the key in Settings → API keys.";
    EXPECT_EQ(hint(), claudeHint);
    EXPECT_EQ(tooltip("buttonSubmit"), claudeHint);
    EXPECT_EQ(tooltip("dropdownAIModel"), "");

    // Submit still follows the input: the keyring may only be locked for the moment.
    textView("scrolledwindowUserText").get_buffer()->set_text("Hello");
    EXPECT_TRUE(iterateUntil([&]() { return widget<Gtk::Button>("buttonSubmit").get_sensitive(); }));
    EXPECT_EQ(tooltip("buttonSubmit"), claudeHint);

    config.setValue("claude_ai_api_key", "test-claude-key");
    settingsChanged();
    EXPECT_EQ(hint(), "");
    EXPECT_EQ(tooltip("buttonSubmit"), "");

    // Another provider's model: its own key is looked up again.
    widget<Gtk::DropDown>("dropdownAIModel").set_selected(1);
    settle();
    ASSERT_EQ(window->getCurrentAIModel(), "gpt-4.1");
    EXPECT_EQ(hint(),
              "No API key for OpenAI has been saved, so this model cannot answer. Add the key in Settings → API keys.");
    selectInterfaceLanguage(1);
    EXPECT_EQ(hint(), "Nie zapisano klucza API dla OpenAI, więc ten model nie może odpowiedzieć. Dodaj klucz w: "
                      "Ustawienia → Klucze API.");
    EXPECT_EQ(tooltip("buttonSubmit"), hint());

    // A server on this machine answers without a key.
    config.setValue("openai_base_url", "http://127.0.0.1:8080");
    settingsChanged();
    EXPECT_EQ(hint(), "");
    EXPECT_EQ(tooltip("buttonSubmit"), "");
}
