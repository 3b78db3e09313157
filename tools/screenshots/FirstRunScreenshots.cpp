// Pictures of the main window on a first start, with an empty model catalogue, and with a model whose provider has
// no API key yet: screenshot-first-run.png and screenshot-no-api-key.png (see ScreenshotSupport.h).
#include "MainWindowFixture.h"
#include "ScreenshotSupport.h"

using namespace parlavox_test;

class FirstRunScreenshots : public MainWindowFixture {
protected:
    void SetUp() override {
        g_unsetenv("OPENAI_API_KEY");
        config.setValue(settings_keys::openaiApiKey, "");
        preferDarkTheme();
    }
};

TEST_F(FirstRunScreenshots, EmptyCatalogueAndMissingKey) {
    openWindow();
    saveWindowScreenshot(*window, "screenshot-first-run.png");

    config.addModel("GPT", "gpt-4.1", "openai", "text");
    window->getSettingsDialog().signalSettingsChanged.emit();
    settle();
    saveWindowScreenshot(*window, "screenshot-no-api-key.png");
}
