// A first-time user learns why nothing can be sent yet: no model of the role's type, or no API key for the chosen
// model's provider. The hint speaks the interface language, never enters the form, and goes once the settings
// dialog has fixed the cause.
#include "MainWindowFixture.h"

#include <gio/gio.h>
#include <glib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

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

// The settings dialog starts from the keys the window read last and reads them again itself: a key stored behind
// the window's back is announced to the window, whose hint goes; when nothing differs (a local server standing in
// for a key included), nothing is announced.
TEST_F(FirstRunHintsTest, TheSettingsDialogTellsTheWindowOfAKeyItHadNotSeen) {
    config.addModel("GPT", "gpt-4.1", "openai", "text");
    config.setValue("anthropic_base_url", "http://127.0.0.1:8080");
    openWindow();
    EXPECT_EQ(hint(),
              "No API key for OpenAI has been saved, so this model cannot answer. Add the key in Settings → API keys.");
    AppSettings& dialog = window->getSettingsDialog();
    int announced = 0;
    dialog.signalSettingsChanged.connect([&announced]() { ++announced; });
    const auto openSettings = [&]() {
        g_signal_emit_by_name(widget<Gtk::Button>("buttonSettings").gobj(), "clicked");
        EXPECT_TRUE(dialog.get_visible());
        EXPECT_TRUE(iterateUntil([&]() { return !dialog.getApiKeysPage().isWaiting(); }));
        settle();
        dialog.close();
    };
    openSettings();
    EXPECT_EQ(announced, 0);

    config.setValue("openai_api_key", "sk-stored-elsewhere");
    openSettings();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(hint(), "");
}

namespace {

// Takes the Secret Service's name on the session bus and holds every call to it unanswered until
// answerWithErrors; from then on GDBus answers each call at once with an error (no object is exported).
class SilentSecretService {
public:
    SilentSecretService() : bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        filter = g_dbus_connection_add_filter(bus, &SilentSecretService::hold, this, nullptr);
        g_autoptr(GVariant) reply =
            g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u),
                                        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        owned = reply != nullptr;
    }
    ~SilentSecretService() {
        answerWithErrors();
        g_dbus_connection_remove_filter(bus, filter);
        g_object_unref(bus);
    }
    SilentSecretService(const SilentSecretService&) = delete;
    SilentSecretService& operator=(const SilentSecretService&) = delete;

    bool isOwned() const { return owned; }
    std::size_t heldCalls() {
        std::lock_guard lock(mutex);
        return held.size();
    }
    // Each call held is labelled with the phase the test was in when it arrived.
    void enterPhase(int phase) { currentPhase = phase; }
    std::vector<int> heldPhases() {
        std::lock_guard lock(mutex);
        return phases;
    }
    void answerWithErrors() {
        std::vector<GDBusMessage*> calls;
        {
            std::lock_guard lock(mutex);
            holding = false;
            calls.swap(held);
        }
        for (GDBusMessage* call : calls) {
            g_autoptr(GDBusMessage) error =
                g_dbus_message_new_method_error(call, "org.freedesktop.DBus.Error.Failed", "%s", "unavailable");
            g_dbus_connection_send_message(bus, error, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
            g_object_unref(call);
        }
    }

private:
    // On GDBus's worker thread; owns the message.
    static GDBusMessage* hold(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
        auto* self = static_cast<SilentSecretService*>(data);
        const char* path = g_dbus_message_get_path(message);
        if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
            path == nullptr || !g_str_has_prefix(path, "/org/freedesktop/secrets")) {
            return message;
        }
        std::lock_guard lock(self->mutex);
        if (!self->holding) {
            return message;
        }
        self->held.push_back(message);
        self->phases.push_back(self->currentPhase);
        return nullptr;
    }

    GDBusConnection* bus;
    guint filter = 0;
    bool owned = false;
    std::mutex mutex;
    bool holding = true;
    std::vector<GDBusMessage*> held;
    std::atomic<int> currentPhase = 0;
    std::vector<int> phases;
};

} // namespace

// Run alone, on a bus of its own (tests/CMakeLists.txt), where this process is the Secret Service and does not
// answer: the window is painted all the same, and the key hint follows once the keyring has answered.
class WindowWithSilentKeyring : public MainWindowFixture {};

TEST_F(WindowWithSilentKeyring, DISABLED_TheWindowIsPaintedBeforeTheKeyringAnswers) {
    SilentSecretService keyring;
    ASSERT_TRUE(keyring.isOwned());
    config.addModel("GPT", "gpt-4.1", "openai", "text");
    const auto hint = [this]() {
        return window->getStartHint().get_visible() ? std::string(window->getStartHint().get_text()) : std::string();
    };
    window = std::make_unique<MainWindow>();
    window->signalWindowReady.connect([this]() { window->present(); });
    bool painted = false;
    std::string hintAtFirstPaint;
    bool readingAtFirstPaint = false;
    window->signal_realize().connect([&]() {
        window->get_frame_clock()->signal_paint().connect(
            [&]() {
                if (!painted) {
                    painted = true;
                    hintAtFirstPaint = hint();
                    readingAtFirstPaint = window->isReadingKeyPresence();
                }
            },
            true);
    });
    window->refreshAfterConstruction();
    ASSERT_TRUE(iterateUntil([&]() { return painted; }));
    EXPECT_TRUE(readingAtFirstPaint);
    EXPECT_EQ(hintAtFirstPaint, "");

    // The read asks the keyring only now; its answer (here: the keyring fails) brings the hint.
    ASSERT_TRUE(iterateUntil([&]() { return keyring.heldCalls() > 0; }));
    EXPECT_TRUE(window->isReadingKeyPresence());
    keyring.answerWithErrors();
    ASSERT_TRUE(iterateUntil([&]() { return !window->isReadingKeyPresence(); }));
    EXPECT_EQ(hint(),
              "No API key for OpenAI has been saved, so this model cannot answer. Add the key in Settings → API keys.");
}

// The Settings button hands the dialog the key presence the window last read instead of asking the keyring itself:
// with a keyring that holds every call, the dialog opens at once and its own read waits off the main loop.
TEST_F(WindowWithSilentKeyring, DISABLED_SettingsOpenWithoutAskingTheKeyringOnTheMainLoop) {
    enum Phase { BeforeClick, ClickedBeforeTheDialogFills, DialogFilling };
    SilentSecretService keyring;
    ASSERT_TRUE(keyring.isOwned());
    config.addModel("GPT", "gpt-4.1", "openai", "text");
    window = std::make_unique<MainWindow>();
    window->signalWindowReady.connect([this]() { window->present(); });
    window->refreshAfterConstruction();
    // The window's own read is held first.
    ASSERT_TRUE(iterateUntil([&]() { return window->get_mapped() && keyring.heldCalls() > 0; }));

    // The dialog empties the key entry as it fills, before its page asks the keyring.
    AppSettings& dialog = window->getSettingsDialog();
    SettingsApiKeysPage& keys = dialog.getApiKeysPage();
    keys.entryKey.set_text("sk-typed-and-left");
    keys.entryKey.signal_changed().connect([&]() {
        if (keys.entryKey.get_text().empty()) {
            keyring.enterPhase(DialogFilling);
        }
    });
    keyring.enterPhase(ClickedBeforeTheDialogFills);
    g_signal_emit_by_name(widget<Gtk::Button>("buttonSettings").gobj(), "clicked");
    EXPECT_TRUE(dialog.get_visible());
    EXPECT_TRUE(keys.isWaiting());
    EXPECT_TRUE(window->isReadingKeyPresence()) << "the window's read is still held";
    const std::vector<int> phases = keyring.heldPhases();
    EXPECT_EQ(std::count(phases.begin(), phases.end(), ClickedBeforeTheDialogFills), 0)
        << "a keyring call was made on the main loop by the click";

    // Once the keyring answers (here: fails), the page says it holds no key.
    keyring.answerWithErrors();
    ASSERT_TRUE(iterateUntil([&]() { return !keys.isWaiting(); }, std::chrono::seconds(30)));
    EXPECT_EQ(std::string(keys.labelMessage.get_text()), AppTexts().getText(0, "openai_api_key_is_not_found"));
    dialog.set_visible(false);
}
