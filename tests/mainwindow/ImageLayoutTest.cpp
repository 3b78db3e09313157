// The image role in a window of 1280 pixels, the width of a common laptop screen: with a picture in the preview,
// every model family's options and Submit stay inside the window in each interface language.
#include "WorkflowFixture.h"

#include "mainwindow/ImageOptionBar.h"
#include "mainwindow/ImagePreview.h"
#include "support/JsonCompare.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>

using namespace parlavox_test;

namespace {

struct ImageModel {
    const char* name;
    const char* id;
    const char* provider;
};

// One model of each family, with the most options each can show (a JPEG file and the watermark switch on).
const ImageModel imageModels[] = {
    {"GPT Image 2.6 Flare", "gpt-image-2.6-flare", "openai"},
    {"DALL-E 3", "dall-e-3", "openai"},
    {"Imagen 4", "imagen-4.0-generate-001", "google_gemini"},
    {"Gemini 3 Pro Image", "gemini-3-pro-image-preview", "google_gemini"},
};

// A landscape picture as large as the biggest preset sizes' short side, base64 as the services send it.
std::string widePictureBase64() {
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 2048, 1152);
    gdk_pixbuf_fill(pixbuf, 0x3060a0ff);
    gchar* png = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &png, &size, "png", nullptr, nullptr);
    g_autofree gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(png), size);
    g_free(png);
    return encoded;
}

} // namespace

class ImageLayoutTest : public WorkflowFixture {
protected:
    void SetUp() override {
        WorkflowFixture::SetUp();
        for (const ImageModel& model : imageModels) {
            config.addModel(model.name, model.id, model.provider, "image_generation");
        }
        config.setValue("image_generation_file_path", folder + "/picture.jpg");
        config.setValue("enable_imagen_watermark", "true");
        startInRole("image_generation");
    }

    // The widget's box in the window's coordinates, when it is on screen.
    std::optional<graphene_rect_t> boundsInWindow(Gtk::Widget& shownWidget) {
        graphene_rect_t bounds;
        if (!shownWidget.get_mapped() ||
            !gtk_widget_compute_bounds(shownWidget.gobj(), GTK_WIDGET(window->gobj()), &bounds)) {
            return std::nullopt;
        }
        return bounds;
    }

    void checkEveryModelInEachLanguage(ImagePreview& preview) {
        auto& bar = widget<ImageOptionBar>("boxToolBarImageGeneration");
        const std::pair<Gtk::Widget*, Gtk::Label*> options[] = {
            {&bar.dropdownImageSize, &bar.labelImageSize},
            {&bar.dropdownImageQuality, &bar.labelImageQuality},
            {&bar.dropdownImageStyle, &bar.labelImageStyle},
            {&bar.dropdownImageBackground, &bar.labelImageBackground},
            {&bar.dropdownImagenAspectRatio, &bar.labelImagenAspectRatio},
            {&bar.dropdownImagenAddWatermark, &bar.labelImagenAddWatermark},
            {&bar.dropdownGeminiImageSize, &bar.labelGeminiImageSize},
            {&bar.entryImagenCompressionQuality, &bar.labelImagenCompressionQuality},
            {&bar.entryOpenAIOutputCompression, &bar.labelOpenAIOutputCompression},
        };
        // Size, quality, background and compression; size, quality and style; ratio, watermark and JPEG quality;
        // ratio and resolution.
        const std::size_t shownPerModel[] = {4, 3, 3, 2};
        for (guint language = 0; language < 3; ++language) {
            selectInterfaceLanguage(language);
            for (guint model = 0; model < std::size(imageModels); ++model) {
                SCOPED_TRACE(std::string(imageModels[model].id) + ", interface language " + std::to_string(language));
                selectModel(model);
                ASSERT_TRUE(preview.hasPicture());
                EXPECT_EQ(window->get_width(), 1280);
                expectInsideWindow(widget<Gtk::Widget>("buttonSubmit"), "buttonSubmit");
                expectInsideWindow(widget<Gtk::Widget>("buttonShowImage"), "buttonShowImage");
                expectInsideWindow(preview.picture, "the preview");
                std::size_t shown = 0;
                for (const auto& [control, caption] : options) {
                    if (control->get_visible()) {
                        ++shown;
                        expectInsideWindow(*control, "the control of " + caption->get_text());
                        expectInsideWindow(*caption, caption->get_text());
                    }
                }
                EXPECT_EQ(shown, shownPerModel[model]);
            }
        }
    }

    // Fails for a shown widget that does not lie wholly inside the window, or that a pane or box around it cuts
    // off (a pane gives a side less than its minimum by hiding part of it).
    void expectInsideWindow(Gtk::Widget& shownWidget, const std::string& name) {
        const std::optional<graphene_rect_t> bounds = boundsInWindow(shownWidget);
        ASSERT_TRUE(bounds.has_value()) << name << " is not on screen";
        for (Gtk::Widget* around = shownWidget.get_parent(); around != nullptr; around = around->get_parent()) {
            const std::optional<graphene_rect_t> outer = boundsInWindow(*around);
            ASSERT_TRUE(outer.has_value()) << name;
            // Half a pixel for rounding.
            graphene_rect_t room = *outer;
            graphene_rect_inset(&room, -0.5f, -0.5f);
            EXPECT_TRUE(graphene_rect_contains_rect(&room, &*bounds))
                << name << " at (" << bounds->origin.x << ", " << bounds->origin.y << ") size " << bounds->size.width
                << "x" << bounds->size.height << " sticks out of its " << G_OBJECT_TYPE_NAME(around->gobj()) << " at ("
                << outer->origin.x << ", " << outer->origin.y << ") size " << outer->size.width << "x"
                << outer->size.height;
        }
        EXPECT_LE(bounds->origin.x + bounds->size.width, window->get_width()) << name;
        EXPECT_LE(bounds->origin.y + bounds->size.height, window->get_height()) << name;
    }
};

TEST_F(ImageLayoutTest, EveryFamilysOptionsAndSubmitFitA1280PixelWindowInEachLanguage) {
    const std::string picture = widePictureBase64();
    server.setHandler("/v1/images/generations", [&picture](const RecordedRequest&) {
        return jsonReply(R"({"created":1,"data":[{"b64_json":")" + picture + R"("}]})");
    });
    server.setHandler("/v1beta/models/gemini-3-pro-image-preview:generateContent", [&picture](const RecordedRequest&) {
        return jsonReply(R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png","data":")" +
                         picture + R"("}}]}}]})");
    });
    server.setHandler("/v1beta/models/imagen-4.0-generate-001:predict", [&picture](const RecordedRequest&) {
        return jsonReply(R"({"predictions":[{"mimeType":"image/png","bytesBase64Encoded":")" + picture + R"("}]})");
    });
    // The divider is placed when the picture comes, for the options shown then; the user may switch to a model
    // with more options afterwards.
    for (guint madeWith = 0; madeWith < std::size(imageModels); ++madeWith) {
        SCOPED_TRACE(std::string("picture made with ") + imageModels[madeWith].id);
        config.setValue("interface_language_index", "0");
        config.setValue("image_generation_model_index", std::to_string(madeWith));
        openWindow();
        textView("scrolledwindowUserMessage").get_buffer()->set_text("A harbour at noon");
        ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }));
        click("buttonSubmit");
        auto& preview = widget<ImagePreview>("boxImagePreview");
        ASSERT_TRUE(iterateUntil([&preview]() { return preview.hasPicture(); }, std::chrono::milliseconds(20000)));
        settle();
        checkEveryModelInEachLanguage(preview);
        closeWindow();
    }
}
