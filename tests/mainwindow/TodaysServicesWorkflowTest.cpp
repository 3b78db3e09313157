// The window against a loopback server that answers the way the services answer today: every role gets its
// answer or file on the first click, with the model ids a user registers now.
#include "WorkflowFixture.h"

#include "multimedia/AppMultimedia.h"
#include "support/TodaysServices.h"

using namespace parlavox_test;

// Runs text, image and speech requests through the window against handlers that imitate the
// current services, and checks round trips, shown texts and written files. SetUp registers the
// models and keys before a window opens, and the order of registration gives the positions the
// tests select by. clickAndWait returns the number of requests a click took, which shows whether
// the program had to repeat one. The image and speech files gather in one temporary folder, so the
// file counts add up over a test.
class TodaysServicesWorkflowTest : public WorkflowFixture {
protected:
    void SetUp() override {
        WorkflowFixture::SetUp();
        // Removes a key from the surrounding environment, so that the test key set below is the
        // only one given here.
        g_unsetenv("ANTHROPIC_API_KEY");
        // Selects a dummy audio output, so playback needs no sound device.
        g_setenv(AppMultimedia::extraArgumentsVariable, "--aout=adummy", TRUE);
        config.setValue("claude_ai_api_key", "test-anthropic-key");
        config.setValue("image_generation_file_path", folder + "/picture.png");
        config.setValue("tts_audio_file_path", folder + "/speech.mp3");
        // As a Polish user writes it.
        config.setRoleValue("translator", "ai_model_temperature", "0,7");
        // The id doubles as the display name, and the provider is guessed from it, as for a model
        // typed in by hand.
        for (const char* id : {"gpt-5.2", "claude-sonnet-4-6", "gemini-3.5-flash"}) {
            config.addModel(id, id, config.guessProviderFromNames(id, id), "text");
        }
        config.addModel("GPT Image", "gpt-image-1.5", "openai", "image_generation");
        config.addModel("Gemini Image", "gemini-3.1-flash-image", "google_gemini", "image_generation");
        config.addModel("OpenAI voice", "gpt-4o-mini-tts", "openai", "tts");
        config.addModel("Gemini voice", "gemini-2.5-flash-preview-tts", "google_gemini", "tts");
        answerLikeTodaysServices(server);
    }

    void TearDown() override {
        // Emptied before the base teardown, while the configuration can still be written.
        config.setValue("claude_ai_api_key", "");
        WorkflowFixture::TearDown();
    }

    void chooseRole(const std::string& role) {
        widget<Gtk::DropDown>("dropdownAIRole").set_selected(positionOf(AppCatalog().roleIds, role));
        settle();
    }

    // Clicks the start button and waits until the request has come back; returns how many requests it took.
    std::size_t clickAndWait(std::string_view button) {
        // The click has to disable the button at once; otherwise the wait would end immediately
        // and the count would be too low.
        const std::size_t before = server.requestCount();
        click(button);
        EXPECT_TRUE(iterateUntil([&]() { return sensitive(button); }, std::chrono::seconds(20)));
        return server.requestCount() - before;
    }

    std::string textOf(std::string_view scrolledWindow) { return textView(scrolledWindow).get_buffer()->get_text(); }
};

TEST_F(TodaysServicesWorkflowTest, EveryRoleGetsItsAnswerOnTheFirstClick) {
    startInRole("translator");
    openWindow();
    textView("scrolledwindowUserText").get_buffer()->set_text("Good morning");
    for (guint position = 0; position < 3; ++position) {
        selectModel(position);
        const std::string model = window->getCurrentAIModel();
        SCOPED_TRACE(model);
        // Picking a model may leave the button disabled until the delayed check has run, so the
        // click waits for it.
        ASSERT_TRUE(iterateUntil([&]() { return sensitive("buttonSubmit"); }));
        // The first request of a model that refuses the temperature costs one more round trip, the next none.
        const std::size_t trips = clickAndWait("buttonSubmit");
        // The first two models refuse the temperature, so their first click takes a refused
        // request and a repeated one; the Gemini model accepts it at once.
        EXPECT_EQ(trips, model == "gemini-3.5-flash" ? 1u : 2u);
        EXPECT_EQ(textOf("scrolledwindowAIText"), "Answer of " + model);
        EXPECT_EQ(textOf("scrolledwindowAIExplanation"), "Explained by the model");
        // The refusal is remembered, so the same model now needs a single request.
        EXPECT_EQ(clickAndWait("buttonSubmit"), 1u);
        EXPECT_EQ(textOf("scrolledwindowAIText"), "Answer of " + model);
    }
    // The saved "0,7" is read as 0.7 and sent to Gemini doubled, as 1.4. The last request of the
    // loop went to that model.
    EXPECT_DOUBLE_EQ(bodyNumber(server.requests().back().body, "generationConfig.temperature"), 1.4);

    chooseRole("image_generation");
    textView("scrolledwindowUserMessage").get_buffer()->set_text("A lighthouse at dawn");
    for (guint position = 0; position < 2; ++position) {
        selectModel(position);
        SCOPED_TRACE(window->getCurrentAIModel());
        ASSERT_TRUE(iterateUntil([&]() { return sensitive("buttonSubmit"); }));
        // Searching from the old end of the log keeps the success line of the previous model from
        // passing for this one.
        const std::size_t before = chatHistory().size();
        clickAndWait("buttonSubmit");
        EXPECT_TRUE(shown("buttonShowImage"));
        EXPECT_NE(chatHistory().find("Image generated successfully.", before), std::string::npos);
    }
    // Both models were given the same picture path, yet two files exist, so the second did not
    // overwrite the first.
    EXPECT_EQ(folderEntries(folder).size(), 2u);
    // The Gemini image model sends the aspect ratio shown for it.
    ASSERT_TRUE(shown("dropdownImagenAspectRatio"));
    widget<Gtk::DropDown>("dropdownImagenAspectRatio").set_selected(3);
    // This makes a third picture, which counts in the total at the end.
    clickAndWait("buttonSubmit");
    EXPECT_EQ(bodyString(server.requests().back().body, "generationConfig.imageConfig.aspectRatio"),
              selectedText(widget<Gtk::DropDown>("dropdownImagenAspectRatio")));
    // Two empty strings would also compare equal above, so the choice itself must have a text.
    EXPECT_FALSE(selectedText(widget<Gtk::DropDown>("dropdownImagenAspectRatio")).empty());

    chooseRole("speaker");
    textView("scrolledwindowUserText").get_buffer()->set_text("Good morning");
    for (guint position = 0; position < 2; ++position) {
        selectModel(position);
        SCOPED_TRACE(window->getCurrentAIModel());
        ASSERT_TRUE(iterateUntil([&]() { return sensitive("buttonProcessTTS"); }));
        EXPECT_EQ(clickAndWait("buttonProcessTTS"), 1u);
        EXPECT_TRUE(shown("buttonPlayAudio"));
    }
    // Three pictures and two speech files.
    EXPECT_EQ(folderEntries(folder).size(), 5u);
}

// A model the service has shut down fails with one line in the interface language that names it and says where to
// choose another, for a text, an image and a speech request; the service's JSON is not shown.
TEST_F(TodaysServicesWorkflowTest, ShutDownModelsFailWithOneLineInTheInterfaceLanguage) {
    // Added after the models from SetUp: three text, two image and two speech models come before,
    // which gives the positions 3, 2 and 2 used below.
    config.addModel("GPT 5", "gpt-5", "openai", "text");
    config.addModel("DALL-E 3", "dall-e-3", "openai", "image_generation");
    config.addModel("TTS 1", "tts-1", "openai", "tts");
    for (const char* path : {"/v1/chat/completions", "/v1/images/generations", "/v1/audio/speech"}) {
        // Replaces the working handlers from SetUp. The reply names the model found in the
        // request, so each case is refused for the model it selected.
        server.setHandler(path, [](const RecordedRequest& request) {
            return shutDownModelReply("openai", bodyString(request.body, "model"));
        });
    }
    // The model and language fields are positions in their drop-downs, and the line is the text
    // expected in that language.
    struct Case {
        const char* role;
        guint model;
        guint language;
        const char* input;
        const char* button;
        const char* line;
    };
    const Case cases[] = {
        {"translator", 3, 0, "scrolledwindowUserText", "buttonSubmit",
         "The model gpt-5 is shut down or unknown to the service. Choose another under Settings → AI models "
         "(“Choose from the provider's list”)."},
        {"image_generation", 2, 1, "scrolledwindowUserMessage", "buttonSubmit",
         "Model dall-e-3 został wyłączony albo usługa go nie zna. Wybierz inny w: Ustawienia → Modele AI "
         "(„Wybierz z listy dostawcy”)."},
        {"speaker", 2, 2, "scrolledwindowUserText", "buttonProcessTTS",
         "模型 tts-1 已停用或该服务无法识别。请在“设置 → AI 模型”中另选一个模型（“从提供商列表中选择”）。"},
    };
    startInRole("translator");
    openWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        // The language is set before the click, so the failure line is written in it.
        selectInterfaceLanguage(c.language);
        chooseRole(c.role);
        selectModel(c.model);
        textView(c.input).get_buffer()->set_text("Good morning");
        ASSERT_TRUE(iterateUntil([&]() { return sensitive(c.button); }));
        const std::size_t logBefore = chatHistory().size();
        // One request only: this failure is not repeated the way a refused temperature is.
        EXPECT_EQ(clickAndWait(c.button), 1u);
        // Only what this click added is searched, since the log still holds the earlier cases in
        // other languages.
        const std::string entry = chatHistory().substr(logBefore);
        EXPECT_NE(entry.find(c.line), std::string::npos) << entry;
        // A brace would show that raw JSON got through; the other words belong to the service's
        // reply or to the general error texts.
        for (const char* service : {"{", "model_not_found", "HTTP Error", "Error generating image"}) {
            EXPECT_EQ(entry.find(service), std::string::npos) << service << " in " << entry;
        }
        // The translator shows its failure in the explanation pane as well as in the log.
        if (std::string(c.role) == "translator") {
            EXPECT_EQ(textOf("scrolledwindowAIText"), "");
            EXPECT_EQ(textOf("scrolledwindowAIExplanation"), c.line);
        }
    }
    // None of the failed requests may leave a file behind, not even an empty one.
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{});
}
