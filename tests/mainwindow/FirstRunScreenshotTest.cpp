// Not part of the normal run: pictures of the main window on a first start, with an empty model catalogue, and with
// a model whose provider has no API key yet.
//   scripts/test-session.sh build/tests/test_mainwindow --gtest_also_run_disabled_tests
//       --gtest_filter='FirstRunScreenshots.*'
// writes screenshot-first-run.png and screenshot-no-api-key.png (see ScreenshotSupport.h).
#include "MainWindowFixture.h"
#include "ScreenshotSupport.h"

using namespace parlavox_test;

class FirstRunScreenshots : public MainWindowFixture {
protected:
    void SetUp() override {
        g_unsetenv("OPENAI_API_KEY");
        config.setValue("openai_api_key", "");
        preferDarkTheme();
    }
};

TEST_F(FirstRunScreenshots, DISABLED_EmptyCatalogueAndMissingKey) {
    openWindow();
    saveWindowScreenshot(*window, "screenshot-first-run.png");

    config.addModel("GPT", "gpt-4.1", "openai", "text");
    window->getSettingsDialog().signalSettingsChanged.emit();
    settle();
    saveWindowScreenshot(*window, "screenshot-no-api-key.png");
}
