// Pictures of the teacher, speaker and image roles after a request: screenshot-teacher.png, screenshot-speaker.png
// and screenshot-image.png (see ScreenshotSupport.h).
#include "ScreenshotSupport.h"
#include "TextWorkflowSupport.h"
#include "WorkflowFixture.h"

#include "mainwindow/ImagePreview.h"
#include "multimedia/AppMultimedia.h"
#include "support/JsonCompare.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>

using namespace parlavox_test;

namespace {

// A short tone as 16-bit mono samples at 24 kHz, base64 as Gemini sends it.
std::string toneBase64() {
    // Holds one second of sound: 24000 samples of two bytes each, so 48000 bytes before encoding.
    // A std::string serves as a byte buffer here, zero bytes included, because its size is passed
    // to the encoder explicitly.
    std::string samples;
    for (int i = 0; i < 24000; ++i) {
        // The peak of 8000 stays well inside the 16-bit range of 32767, so the cast cannot
        // overflow. One period of the 440 Hz wave spans about 54.5 samples.
        const auto value = static_cast<int16_t>(8000.0 * std::sin(i * 2 * G_PI * 440 / 24000));
        // Low byte first: a sample of 8000 (0x1F40) is stored as 0x40, 0x1F.
        samples.push_back(static_cast<char>(value & 0xff));
        samples.push_back(static_cast<char>((value >> 8) & 0xff));
    }
    g_autofree gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(samples.data()), samples.size());
    return encoded;
}

// A dusk sky over a dark sea with a lighthouse's beam, as a PNG in base64: something to look at in the preview.
std::string duskPictureBase64() {
    constexpr int width = 768;
    constexpr int height = 512;
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // Rows may be padded, so the stride can exceed width * 3 and has to be used to step from row
    // to row.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    // gdk_pixbuf_new leaves the pixels uninitialised; the two loops write all three channels of
    // every pixel, so no fill is needed first.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            guchar* at = pixels + y * stride + x * 3;
            // Runs from 0 at the top to almost 1 at the horizon, which lies at 512 * 0.6 = 307.2:
            // row 307 is the last of the sky, row 308 the first of the sea.
            const double sky = static_cast<double>(y) / (height * 0.6);
            const bool sea = y > height * 0.6;
            // The beam starts at about (537.6, 230.4) and drops 0.15 pixels per column, reaching y
            // of about 265 at the right edge. Its strength is 1 on that line and falls to 1/e some
            // 14 pixels above or below it.
            const double beam = std::exp(-std::pow((y - height * 0.45) - (x - width * 0.7) * 0.15, 2) / 200.0) *
                                (x > width * 0.7 ? 1.0 : 0.0);
            // Covers columns 523 to 552 and rows 231 to 332, so the tower crosses the horizon.
            const bool tower = x > width * 0.68 && x < width * 0.72 && y > height * 0.45 && y < height * 0.65;
            double r = sea ? 20 : 250 - 150 * sky, g = sea ? 40 : 160 - 100 * sky, b = sea ? 70 : 90 + 60 * sky;
            if (tower) {
                r = g = b = 235;
            }
            // The beam is added after the tower colour and therefore brightens the tower too. Only
            // an upper limit is needed, since no base colour is negative: 235 + 200 would
            // otherwise not fit a byte.
            r = std::min(255.0, r + 200 * beam);
            g = std::min(255.0, g + 180 * beam);
            b = std::min(255.0, b + 90 * beam);
            at[0] = static_cast<guchar>(r);
            at[1] = static_cast<guchar>(g);
            at[2] = static_cast<guchar>(b);
        }
    }
    gchar* png = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &png, &size, "png", nullptr, nullptr);
    g_autofree gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(png), size);
    // The encoder has made its own copy, so the PNG buffer can go; the encoded text is freed on
    // return, after the std::string is built from it.
    g_free(png);
    return encoded;
}

} // namespace

class RoleScreenshotsText : public TextWorkflowFixture {};

TEST_F(RoleScreenshotsText, Teacher) {
    preferDarkTheme();
    openWindow();
    selectRole("teacher");
    // The reply must be in place before submitAndWait sends the question.
    answerWith("## Present perfect\n\n**have/has + past participle**\n\n- I *have lived* here for ten years.\n"
               "- She *has just finished* her homework.\n\n## Past simple\n\n**a finished time**\n\n"
               "- I *lived* there in 2015.",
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
    // Selects VLC's dummy audio output, so that no sound device is needed. TRUE replaces a value
    // already set in the environment.
    g_setenv(AppMultimedia::extraArgumentsVariable, "--aout=adummy", TRUE);
    const std::string geminiVoice = "gemini-2.5-flash-preview-tts";
    config.addModel("Gemini 2.5 Flash TTS", geminiVoice, "google_gemini", "tts");
    config.addModel("GPT Image 2", "gpt-image-2", "openai", "image_generation");
    config.setValue(settings_keys::ttsAudioFilePath, folder + "/speech.wav");
    config.setValue(settings_keys::imageGenerationFilePath, folder + "/picture.png");
    config.setPosition(settings_keys::googleGeminiTtsVoiceIndex, 4);
    // The path is built from the same model id that was added to the configuration, so the two
    // cannot drift apart.
    server.setHandler("/v1beta/models/" + geminiVoice + ":generateContent", [](const RecordedRequest&) {
        // The rate in the MIME type has to match the one toneBase64 generates. jsonQuoted supplies
        // the quotes around the data, whereas the image reply below has them in its literals.
        return jsonReply(R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"audio/L16;rate=24000",)"
                         R"("data":)" +
                         jsonQuoted(toneBase64()) + "}}]}}]}");
    });
    server.setHandler("/v1/images/generations", [](const RecordedRequest&) {
        return jsonReply(R"({"created":1,"data":[{"b64_json":")" + duskPictureBase64() + R"("}]})");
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
    // The button has to be both visible and enabled before the picture is taken.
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
    auto& preview = widget<ImagePreview>("boxImagePreview");
    // A visible button does not show that the preview holds its picture, so that is awaited
    // separately before the screenshot.
    ASSERT_TRUE(iterateUntil([&preview]() { return preview.hasPicture(); }));
    settle();
    saveWindowScreenshot(*window, "screenshot-image.png");
}
