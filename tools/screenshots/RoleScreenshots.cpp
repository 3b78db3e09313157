// Pictures of the teacher, speaker and image roles after a request: screenshot-teacher.png, screenshot-speaker.png
// and screenshot-image.png (see ScreenshotSupport.h).
#include "ScreenshotSupport.h"
#include "TextWorkflowSupport.h"
#include "WorkflowFixture.h"

#include "multimedia/AppMultimedia.h"
#include "support/JsonCompare.h"

#include <cmath>

using namespace parlavox_test;

namespace {

// A short tone as 16-bit mono samples at 24 kHz, base64 as Gemini sends it.
std::string toneBase64() {
    std::string samples;
    for (int i = 0; i < 24000; ++i) {
        const auto value = static_cast<int16_t>(8000.0 * std::sin(i * 2 * G_PI * 440 / 24000));
        samples.push_back(static_cast<char>(value & 0xff));
        samples.push_back(static_cast<char>((value >> 8) & 0xff));
    }
    g_autofree gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(samples.data()), samples.size());
    return encoded;
}

const char* const tinyPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACAQMAAABIeJ9nAAAAA1BMVEX/AAAZ4gk3AAAADElEQVQI12NgYGAAAAAEAAEnNCcKAAAAAElFTkSuQmCC";

} // namespace

class RoleScreenshotsText : public TextWorkflowFixture {};

TEST_F(RoleScreenshotsText, Teacher) {
    preferDarkTheme();
    openWindow();
    selectRole("teacher");
    answerWith("present perfect = have/has + past participle\n\n  I have lived here for ten years.\n  She has "
               "just finished her homework.\n\npast simple = finished time\n\n  I lived there in 2015.",
               "Use the present perfect when the time is not finished or not said, and the result matters now: "
               "\"I have lived here for ten years\" (and I still do). Use the past simple for a finished time: "
               "\"in 2015\", \"yesterday\", \"last week\". Words like \"just\", \"already\" and \"yet\" usually "
               "go with the present perfect.");
    typeAndWaitFor("scrolledwindowUserMessage", "When do I use the present perfect instead of the past simple?");
    submitAndWait();
    settle();
    saveWindowScreenshot(*window, "screenshot-teacher.png");
}

class RoleScreenshotsMedia : public WorkflowFixture {};

TEST_F(RoleScreenshotsMedia, SpeakerAndImage) {
    g_setenv(AppMultimedia::extraArgumentsVariable, "--aout=adummy", TRUE);
    const std::string geminiVoice = "gemini-2.5-flash-preview-tts";
    config.addModel("Gemini 2.5 Flash TTS", geminiVoice, "google_gemini", "tts");
    config.addModel("GPT Image", "gpt-image-1", "openai", "image_generation");
    config.setValue(settings_keys::ttsAudioFilePath, folder + "/speech.wav");
    config.setValue(settings_keys::imageGenerationFilePath, folder + "/picture.png");
    config.setPosition(settings_keys::googleGeminiTtsVoiceIndex, 4);
    server.setHandler("/v1beta/models/" + geminiVoice + ":generateContent", [](const RecordedRequest&) {
        return jsonReply(R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"audio/L16;rate=24000",)"
                         R"("data":)" +
                         jsonQuoted(toneBase64()) + "}}]}}]}");
    });
    server.setHandler("/v1/images/generations", [](const RecordedRequest&) {
        return jsonReply(R"({"created":1,"data":[{"b64_json":")" + std::string(tinyPngBase64) + R"("}]})");
    });
    startInRole("speaker");
    preferDarkTheme();
    openWindow();

    textView("scrolledwindowUserText")
        .get_buffer()
        ->set_text("Good evening, and welcome aboard. Our flight to Kraków will take about two hours; please keep "
                   "your seat belt fastened while the sign is on.");
    ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonProcessTTS"); }));
    click("buttonProcessTTS");
    ASSERT_TRUE(iterateUntil([this]() { return shown("buttonPlayAudio") && sensitive("buttonPlayAudio"); }));
    settle();
    saveWindowScreenshot(*window, "screenshot-speaker.png");

    selectRole("image_generation");
    textView("scrolledwindowUserMessage")
        .get_buffer()
        ->set_text("A watercolour of a lighthouse on a rocky coast at dusk, warm light in the window, gulls over "
                   "the waves");
    ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }));
    click("buttonSubmit");
    ASSERT_TRUE(iterateUntil([this]() { return shown("buttonShowImage"); }));
    settle();
    saveWindowScreenshot(*window, "screenshot-image.png");
}
