/*
 * Drives picture making in the image role from the saved settings to the request body: a test
 * writes settings, opens the window on a model, works its controls, then compares what is shown,
 * what is saved and what the scripted server received. Settings have to be written before the
 * window is opened on them, and they outlast the window, so in tests that loop over cases a later
 * case still sees what an earlier one saved. Submitting follows one pattern: give a prompt, wait
 * until Submit is sensitive, note the request count, click, and wait for Submit to come back
 * before reading results.
 */
#include "DropFiles.h"
#include "WorkflowFixture.h"

#include "communication/RefusedMembers.h"
#include "layout/DropDownItems.h"
#include "mainwindow/AttachedFilesStrip.h"
#include "support/JsonCompare.h"
#include "support/TodaysServices.h"
#include "text/AppTexts.h"

#include <filesystem>
#include <map>

using namespace parlavox_test;

namespace {

// The first three arguments SetUp hands to config.addModel for a model; the fourth, the role, is
// the same for the whole table.
struct ImageModel {
    const char* name;
    const char* id;
    const char* provider;
};

// In catalogue order, so a model's position here is its position in the model drop-down.
const ImageModel imageModels[] = {
    {"DALL-E 2", "dall-e-2", "openai"},
    {"DALL-E 3", "dall-e-3", "openai"},
    {"GPT Image", "gpt-image-1", "openai"},
    {"Imagen", "imagen-4.0-generate-001", "google_gemini"},
    {"Gemini image", "gemini-2.5-flash-image-preview", "google_gemini"},
    {"GPT Image 1.5", "gpt-image-1.5", "openai"},
    {"GPT Image 2", "gpt-image-2", "openai"},
    {"GPT Image 2.6 Sunburst", "gpt-image-2.6-sunburst", "openai"},
    {"Gemini 3 Pro Image", "gemini-3-pro-image-preview", "google_gemini"},
};

// Turns an id into the number that both the saved model index and selectModel take: "gpt-image-2"
// is the seventh row, so it gives 6. The comparison is by content, since one side is a
// std::string.
guint modelPosition(const std::string& id) {
    for (guint i = 0; i < std::size(imageModels); ++i) {
        if (imageModels[i].id == id) {
            return i;
        }
    }
    // An unknown id ends up on the first row, dall-e-2. openWithModel notices such a slip, because
    // the window's model then differs from the id asked for.
    return 0;
}

// Each option control with the text key of its caption.
const std::map<std::string, std::string> optionCaptions = {
    {"dropdownImageSize", "image_size"},
    {"dropdownImageQuality", "image_quality"},
    {"dropdownImageStyle", "image_style"},
    {"dropdownImageBackground", "image_background"},
    {"dropdownImagenAspectRatio", "imagen_aspect_ratio"},
    {"dropdownImagenAddWatermark", "imagen_add_watermark"},
    {"dropdownGeminiImageSize", "gemini_image_size"},
    {"entryImagenCompressionQuality", "imagen_compression_quality"},
    {"entryOpenAIOutputCompression", "output_compression_caption"},
};

} // namespace

// Registers the models and gives the tests two views of an option: what its control shows in the
// window, and what the settings hold for the role. Several tests compare the two to tell a value
// corrected for display from a value rewritten.
class ImageWorkflowTest : public WorkflowFixture {
protected:
    // Expected drop-down contents come from a default AppCatalog, so a list changed there needs no
    // change in the tests that compare whole lists. Tests that name an item, such as "1536x1024",
    // do depend on its place in the list.
    const AppCatalog catalog;

    // The base fixture goes first, since config and folder are used right after it.
    void SetUp() override {
        WorkflowFixture::SetUp();
        // Adding the models in table order is what makes modelPosition right; adding one
        // elsewhere, or sorting them, would shift the indexes after it.
        for (const ImageModel& model : imageModels) {
            config.addModel(model.name, model.id, model.provider, "image_generation");
        }
        // The extension matters as well as the folder: with a .png name Imagen offers no
        // compression quality, with .jpg it does. Tests that need the other kind overwrite this
        // value before opening the window.
        config.setValue("image_generation_file_path", folder + "/picture.png");
        startInRole("image_generation");
    }

    // Saves the index first and opens the window afterwards, so the model is the one the window
    // starts with and not the result of a switch. A failed assertion here leaves this helper but
    // not the test that called it, as GoogleTest's fatal assertions return from the current
    // function alone.
    void openWithModel(const std::string& id) {
        config.setValue("image_generation_model_index", std::to_string(modelPosition(id)));
        openWindow();
        ASSERT_EQ(window->getCurrentAIModel(), id);
    }

    // Saves the image file name and the given options, then opens the window on the model.
    void openWithSaved(const std::string& imageFile, const std::map<std::string, std::string>& savedValues,
                       const std::string& id) {
        // The file name and the options are written before the window exists, so they act as
        // settings left by an earlier run. Options saved by previous cases and not named in
        // savedValues stay as they are.
        config.setValue("image_generation_file_path", folder + "/" + imageFile);
        for (const auto& [key, value] : savedValues) {
            config.setRoleValue("image_generation", key, value);
        }
        openWithModel(id);
    }

    // The saved options are still what they were: showing them never rewrites them.
    void expectSaved(const std::map<std::string, std::string>& savedValues) {
        // Reads the settings and not the controls, so a value the window shows corrected, such as
        // 150 shown as 100, must still be found here as "150".
        for (const auto& [key, value] : savedValues) {
            EXPECT_EQ(saved(key), value) << key;
        }
    }

    // The option controls shown, checking that each caption shows exactly with its control.
    std::set<std::string> shownOptions() {
        // Walks the whole caption table and not just the expected names, so an option shown by
        // mistake ends up in the result and breaks the caller's comparison of sets. The captions
        // are looked up in language 0, so the window must be in that language when this is called.
        std::set<std::string> names;
        for (const auto& [name, captionKey] : optionCaptions) {
            const bool controlShown = shown(name);
            // The caption is looked for even when its control is hidden, and captionShown reports
            // a failure if it finds none. A hidden option therefore still needs its label in the
            // tool bar.
            EXPECT_EQ(captionShown(AppTexts().getText(0, captionKey)), controlShown) << name;
            if (controlShown) {
                names.insert(name);
            }
        }
        return names;
    }

    // Whether the caption with that text is on screen (the captions sit in the cells of the option rows).
    bool captionShown(const std::string& text) {
        // Searches the tool bar's widget tree depth first, with a vector as the stack in place of
        // recursion. The first label met with exactly this text decides the answer, so two
        // captions with the same text could not be told apart.
        std::vector<Gtk::Widget*> pending{&widget<Gtk::Box>("boxToolBarImageGeneration")};
        while (!pending.empty()) {
            Gtk::Widget* at = pending.back();
            pending.pop_back();
            if (auto* label = dynamic_cast<Gtk::Label*>(at); label != nullptr && label->get_text().raw() == text) {
                // is_visible() also takes the parents into account, so a caption inside a hidden
                // cell counts as hidden although its own visible flag is set.
                return label->is_visible();
            }
            for (Gtk::Widget* child = at->get_first_child(); child != nullptr; child = child->get_next_sibling()) {
                pending.push_back(child);
            }
        }
        // A missing caption is a failure of its own; returning false alone would look the same as
        // a caption that is rightly hidden.
        ADD_FAILURE() << "no caption " << text;
        return false;
    }

    // For the drop-downs alone: the two compression fields are entries and are read through
    // entryText.
    Gtk::DropDown& option(std::string_view name) { return widget<Gtk::DropDown>(name); }
    std::string entryText(std::string_view name) { return widget<Gtk::Entry>(name).get_text(); }
    // What the settings hold for the image role at this moment, which may differ from what the
    // control shows.
    std::string saved(const std::string& key) { return config.getRoleValue("image_generation", key); }
};

// Opens the window once per case and compares both the content of the listed options and the
// complete set of options on screen, so a missing option and a surplus one both fail.
TEST_F(ImageWorkflowTest, EachModelFamilyOffersItsOwnOptions) {
    using Lists = std::map<std::string, std::vector<std::string>>;
    struct Case {
        const char* what;
        const char* model;
        const char* imageFile;
        // Goes into the enable_imagen_watermark setting. The Gemini case turns it on too and still
        // expects no watermark list, which ties the switch to the Imagen model.
        bool watermarkEnabled;
        Lists lists;                                // the option lists shown, with their items
        std::map<std::string, std::string> entries; // the entries shown, with their texts
    };
    // Cases are paired to isolate one cause. "Imagen, png" and "Imagen, jpeg" differ just in the
    // file name, and the quality entry appears with the second; the OpenAI compression entry, in
    // contrast, is expected with a .png name too. Gemini shares the aspect ratio control with
    // Imagen but has a size list of its own.
    const Case cases[] = {
        {"dall-e-2",
         "dall-e-2",
         "picture.png",
         false,
         Lists{{"dropdownImageSize", catalog.dalle2Sizes}, {"dropdownImageQuality", catalog.dalle2Qualities}},
         {}},
        {"dall-e-3",
         "dall-e-3",
         "picture.png",
         false,
         Lists{{"dropdownImageSize", catalog.dalle3Sizes},
               {"dropdownImageQuality", catalog.dalle3Qualities},
               {"dropdownImageStyle", catalog.dalle3Styles}},
         {}},
        {"gpt-image-1",
         "gpt-image-1",
         "picture.png",
         false,
         Lists{{"dropdownImageSize", catalog.gptImage1Sizes},
               {"dropdownImageQuality", catalog.gptImage1Qualities},
               {"dropdownImageBackground", catalog.gptImage1Backgrounds}},
         {{"entryOpenAIOutputCompression", "100"}}},
        {"Imagen, png",
         "imagen-4.0-generate-001",
         "picture.png",
         false,
         Lists{{"dropdownImagenAspectRatio", catalog.imagenAspectRatios}},
         {}},
        {"Imagen, jpeg",
         "imagen-4.0-generate-001",
         "picture.jpg",
         false,
         Lists{{"dropdownImagenAspectRatio", catalog.imagenAspectRatios}},
         {{"entryImagenCompressionQuality", "95"}}},
        {"Imagen, watermark switch on",
         "imagen-4.0-generate-001",
         "picture.png",
         true,
         Lists{{"dropdownImagenAspectRatio", catalog.imagenAspectRatios},
               {"dropdownImagenAddWatermark", {"false", "true"}}},
         {}},
        {"a later GPT image model",
         "gpt-image-1.5",
         "picture.webp",
         false,
         Lists{{"dropdownImageSize", catalog.gptImage1Sizes},
               {"dropdownImageQuality", catalog.gptImage1Qualities},
               {"dropdownImageBackground", catalog.gptImage1Backgrounds}},
         {{"entryOpenAIOutputCompression", "100"}}},
        {"Gemini image output",
         "gemini-2.5-flash-image-preview",
         "picture.png",
         true,
         Lists{{"dropdownImagenAspectRatio", catalog.imagenAspectRatios},
               {"dropdownGeminiImageSize", catalog.geminiImageSizes}},
         {}},
        {"gpt-image-2: the 2K and 4K sizes",
         "gpt-image-2",
         "picture.png",
         false,
         Lists{{"dropdownImageSize", catalog.gptImage2Sizes},
               {"dropdownImageQuality", catalog.gptImage1Qualities},
               {"dropdownImageBackground", catalog.gptImage1Backgrounds}},
         {{"entryOpenAIOutputCompression", "100"}}},
        {"gpt-image-2.6: also the qualities xhigh and max",
         "gpt-image-2.6-sunburst",
         "picture.png",
         false,
         Lists{{"dropdownImageSize", catalog.gptImage2Sizes},
               {"dropdownImageQuality", catalog.gptImage25Qualities},
               {"dropdownImageBackground", catalog.gptImage1Backgrounds}},
         {{"entryOpenAIOutputCompression", "100"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both settings are written in each case, even when they repeat a default, because the
        // previous case's values are still there. Without this line the watermark case would
        // inherit picture.jpg from the jpeg case before it and show a quality entry it does not
        // expect.
        config.setValue("image_generation_file_path", folder + "/" + c.imageFile);
        config.setValue("enable_imagen_watermark", c.watermarkEnabled ? "true" : "false");
        openWithModel(c.model);

        // Collects the names of the lists and entries checked below, to be compared as one set
        // with what is on screen.
        std::set<std::string> expected;
        for (const auto& [name, items] : c.lists) {
            expected.insert(name);
            EXPECT_EQ(itemsOf(option(name)), items) << name;
            // No choice has been made in this test, so each list has to start on its first item.
            EXPECT_EQ(option(name).get_selected(), 0u) << name;
        }
        for (const auto& [name, text] : c.entries) {
            expected.insert(name);
            EXPECT_EQ(entryText(name), text) << name;
        }
        // Equality of the sets, not inclusion: this is the check that catches an option of another
        // family left on screen.
        EXPECT_EQ(shownOptions(), expected);
        closeWindow();
    }
}

// Saves indexes and percentages that do not fit the model, then checks that the controls show a
// usable value while the settings keep the unusable one.
TEST_F(ImageWorkflowTest, SavedChoicesArePulledIntoTheModelsListsWithoutRewritingThem) {
    struct Case {
        const char* model;
        const char* imageFile;
        std::map<std::string, std::string> savedValues;
        std::map<std::string, std::string> selected; // option -> text selected
        std::map<std::string, std::string> entries;  // entry -> text shown
    };
    // The watermark list is "false", "true", so a saved 5 ends on index 1, "true". A word like
    // "big" or a negative index like -2 has to give a valid item too. A percentage out of range
    // shows 100 for OpenAI and 95 for Imagen; Imagen's 0 counts as out of range, while OpenAI's
    // compression accepts 0. The quality list is not checked for gpt-image-1, as the 5 from the
    // case before is still saved then.
    const Case cases[] = {
        {"dall-e-2",
         "picture.png",
         {{"image_size_index", "9"}, {"image_quality_index", "-2"}},
         {{"dropdownImageSize", "1024x1024"}, {"dropdownImageQuality", "standard"}},
         {}},
        {"dall-e-3",
         "picture.png",
         {{"image_size_index", "big"}, {"image_quality_index", "5"}, {"image_style_index", "7"}},
         {{"dropdownImageSize", "1024x1024"}, {"dropdownImageQuality", "hd"}, {"dropdownImageStyle", "natural"}},
         {}},
        {"gpt-image-1",
         "picture.png",
         {{"image_size_index", "2"}, {"image_background_index", "1"}, {"openai_output_compression", "150"}},
         {{"dropdownImageSize", "1536x1024"}, {"dropdownImageBackground", "transparent"}},
         {{"entryOpenAIOutputCompression", "100"}}},
        {"imagen-4.0-generate-001",
         "picture.jpg",
         {{"imagen_aspect_ratio_index", "99"},
          {"imagen_add_watermark_index", "5"},
          {"imagen_compression_quality", "0"}},
         {{"dropdownImagenAspectRatio", "9:16"}, {"dropdownImagenAddWatermark", "true"}},
         {{"entryImagenCompressionQuality", "95"}}},
    };
    // Needed for the Imagen case, whose watermark list is offered with this switch on.
    config.setValue("enable_imagen_watermark", "true");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        openWithSaved(c.imageFile, c.savedValues, c.model);
        for (const auto& [name, text] : c.selected) {
            EXPECT_EQ(selectedText(option(name)), text) << name;
        }
        for (const auto& [name, text] : c.entries) {
            EXPECT_EQ(entryText(name), text) << name;
        }
        // Checked while the window is still open and after its controls were read, so values such
        // as "big" and "99" must have survived being displayed.
        expectSaved(c.savedValues);
        closeWindow();
    }
}

// Choices made in the controls are read back from the settings right after each change, without
// running the main loop, so saving has to happen within the change itself.
TEST_F(ImageWorkflowTest, ChoicesAreSavedAndCompressionTakesOnlyPercentages) {
    openWithModel("gpt-image-1");
    option("dropdownImageSize").set_selected(1);
    option("dropdownImageBackground").set_selected(2);
    EXPECT_EQ(saved("image_size_index"), "1");
    EXPECT_EQ(saved("image_background_index"), "2");

    auto& compression = widget<Gtk::Entry>("entryOpenAIOutputCompression");
    compression.set_text("80");
    EXPECT_EQ(saved("openai_output_compression"), "80");
    // Above the range, below it, not a number, and empty, as the field is while the user retypes a
    // value. The last accepted number, 80, has to stay saved through all four.
    for (const char* refused : {"150", "-1", "abc", ""}) {
        compression.set_text(refused);
        EXPECT_EQ(saved("openai_output_compression"), "80") << refused;
        // The refused text stays in the field: putting 80 back would overwrite what the user is
        // still typing.
        EXPECT_EQ(compression.get_text(), refused);
    }

    // Another family keeps a choice its list also has, and shows only its own options.
    selectModel(modelPosition("dall-e-3"));
    EXPECT_EQ(selectedText(option("dropdownImageSize")), "1024x1024");
    EXPECT_EQ(itemsOf(option("dropdownImageSize")), catalog.dalle3Sizes);
    EXPECT_EQ(shownOptions(),
              (std::set<std::string>{"dropdownImageSize", "dropdownImageQuality", "dropdownImageStyle"}));

    // Imagen shows a single option here because the file is still picture.png and the watermark
    // switch has not been turned on.
    selectModel(modelPosition("imagen-4.0-generate-001"));
    EXPECT_EQ(shownOptions(), std::set<std::string>{"dropdownImagenAspectRatio"});
    option("dropdownImagenAspectRatio").set_selected(3);
    EXPECT_EQ(saved("imagen_aspect_ratio_index"), "3");
    // The size index is still the one chosen with gpt-image-1, although dall-e-3 has shown its own
    // size list since: switching models does not rewrite the saved choice.
    EXPECT_EQ(saved("image_size_index"), "1");
}

// Follows the Show Image button through a success, a file that disappears, a second success and an
// error reply, all in one window, so each step starts from the state the last one left.
TEST_F(ImageWorkflowTest, ShowImageIsOfferedOnlyWhileTheLastImageExists) {
    const std::string successBody = R"({"created":1,"data":[{"b64_json":")" + std::string(tinyPngBase64) + R"("}]})";
    openWithModel("dall-e-3");
    EXPECT_FALSE(shown("buttonShowImage"));
    textView("scrolledwindowUserMessage").get_buffer()->set_text("A red square");
    ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }));

    // Runs one picture request from click to finish. The request is awaited before Submit, so that
    // a Submit still sensitive from before the click cannot pass for a finished run. The reply is
    // queued before the click, so it is ready when the request arrives.
    const auto generate = [this](ScriptedReply reply) {
        server.queueReply(std::move(reply));
        const std::size_t before = server.requestCount();
        click("buttonSubmit");
        ASSERT_TRUE(server.waitForRequests(before + 1));
        ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }));
        settle();
    };

    generate(jsonReply(successBody));
    EXPECT_TRUE(shown("buttonShowImage"));
    EXPECT_NE(chatHistory().find("Image generated successfully."), std::string::npos);
    // Takes the picture's path from the folder itself and does not assume the name it was saved
    // under. Anything else written into this folder would break the count below.
    const std::vector<std::string> images = [this]() {
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            paths.push_back(entry.path().string());
        }
        return paths;
    }();
    // Fatal on purpose, since images[0] is used next and does not exist in an empty list.
    ASSERT_EQ(images.size(), 1u);

    // A vanished image takes the button with it.
    std::filesystem::remove(images[0]);
    // The button is read right after the click with no waiting, so the click itself has to find
    // the file gone and hide the button.
    click("buttonShowImage");
    EXPECT_FALSE(shown("buttonShowImage"));

    generate(jsonReply(successBody));
    EXPECT_TRUE(shown("buttonShowImage"));
    // The test has not removed the second picture, yet the button must go: after an error reply it
    // no longer offers the picture from the run before.
    generate(jsonReply(R"({"error":{"message":"no credit"}})", 400));
    EXPECT_FALSE(shown("buttonShowImage"));
    EXPECT_NE(chatHistory().find("Error generating image: "), std::string::npos);
}

// Opens the window on a model that does not show the saved option, switches to one that does, and
// follows the value into the control and on into the request.
TEST_F(ImageWorkflowTest, SavedOptionsAreShownAndSentAfterAModelSwitch) {
    struct Case {
        const char* what;
        const char* imageFile;
        const char* openedWith;
        std::map<std::string, std::string> savedValues;
        const char* switchedTo;
        std::map<std::string, std::string> shownTexts; // option or entry -> what it shows
        std::vector<std::string> sent;                 // pieces of the request body
    };
    // A saved index gets its meaning from the list of the model switched to: size index 2 is
    // "1024x1792" for dall-e-3, while the same 2 is "1536x1024" for gpt-image-1 in the test of
    // saved choices above. The case with the Imagen quality uses a .jpg name because the entry is
    // not offered for .png.
    const Case cases[] = {
        {"Imagen ratio saved, opened with dall-e-3",
         "picture.png",
         "dall-e-3",
         {{"imagen_aspect_ratio_index", "3"}},
         "imagen-4.0-generate-001",
         {{"dropdownImagenAspectRatio", "16:9"}},
         {R"("aspectRatio":"16:9")"}},
        {"Imagen quality saved, opened with gpt-image-1",
         "picture.jpg",
         "gpt-image-1",
         {{"imagen_compression_quality", "70"}},
         "imagen-4.0-generate-001",
         {{"entryImagenCompressionQuality", "70"}},
         {R"("compressionQuality":70)"}},
        {"OpenAI compression saved, opened with Imagen",
         "picture.jpg",
         "imagen-4.0-generate-001",
         {{"openai_output_compression", "80"}, {"image_background_index", "2"}},
         "gpt-image-1",
         {{"entryOpenAIOutputCompression", "80"}, {"dropdownImageBackground", "opaque"}},
         {R"("output_compression":80)", R"("background":"opaque")"}},
        {"size and quality saved, opened with Imagen",
         "picture.png",
         "imagen-4.0-generate-001",
         {{"image_size_index", "2"}, {"image_quality_index", "1"}},
         "dall-e-3",
         {{"dropdownImageSize", "1024x1792"}, {"dropdownImageQuality", "hd"}},
         {R"("size":"1024x1792")", R"("quality":"hd")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openWithSaved(c.imageFile, c.savedValues, c.openedWith);
        selectModel(modelPosition(c.switchedTo));
        ASSERT_EQ(window->getCurrentAIModel(), c.switchedTo);
        for (const auto& [name, text] : c.shownTexts) {
            // The prefix of the name decides how the value is read, so the keys in shownTexts must
            // follow it: "entry…" is read as a text field, anything else as a drop-down.
            if (name.starts_with("entry")) {
                EXPECT_EQ(entryText(name), text) << name;
            } else {
                EXPECT_EQ(selectedText(option(name)), text) << name;
            }
        }

        textView("scrolledwindowUserMessage").get_buffer()->set_text("A lighthouse");
        ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }));
        const std::size_t before = server.requestCount();
        click("buttonSubmit");
        // This test scripts no reply, as it is the body sent that counts and not the picture that
        // comes back.
        ASSERT_TRUE(server.waitForRequests(before + 1));
        const std::string body = server.requests().back().body;
        for (const std::string& piece : c.sent) {
            EXPECT_NE(body.find(piece), std::string::npos) << piece << " in " << body;
        }
        // Waits for the request to end before the window is closed and the next case opens its
        // own.
        ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }));
        // Neither the switch of models nor the sending may have changed the saved values.
        expectSaved(c.savedValues);
        closeWindow();
    }
}

// Ties three things to the same number: the error mark on the field, the tooltip that names the
// replacement, and the value in the request.
TEST_F(ImageWorkflowTest, ACompressionThatIsNotAPercentageIsMarkedWithTheNumberSent) {
    config.setValue("image_generation_file_path", folder + "/picture.jpg");
    openWithModel("gpt-image-1");
    auto& compression = widget<Gtk::Entry>("entryOpenAIOutputCompression");
    // Submits and returns the body. It uses EXPECT throughout, because GoogleTest's ASSERT macros
    // return without a value and do not compile in a lambda that returns a string.
    const auto send = [this]() {
        const std::size_t before = server.requestCount();
        click("buttonSubmit");
        EXPECT_TRUE(server.waitForRequests(before + 1));
        EXPECT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }));
        return server.requests().back().body;
    };
    textView("scrolledwindowUserMessage").get_buffer()->set_text("A lighthouse");
    ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }));

    struct Case {
        const char* typed;
        bool marked;
        int sent;
    };
    // The order matters: 80 comes first so that the four refused texts after it have an accepted
    // value to fall back on. "70abc" is marked as well but sends 70, the number it starts with,
    // and not the 80. Both ends of the range, 0 and 100, are accepted, and 100 in last place is
    // the value the translated note below names.
    const Case cases[] = {{"80", false, 80}, {"150", true, 80},   {"-1", true, 80}, {"abc", true, 80},
                          {"", true, 80},    {"70abc", true, 70}, {"0", false, 0},  {"100", false, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        compression.set_text(c.typed);
        EXPECT_EQ(compression.has_css_class("error"), c.marked);
        const std::string tooltip = compression.get_tooltip_text();
        if (c.marked) {
            // Built from c.sent, the number also looked for in the body, so the note cannot
            // promise one value while another is sent.
            EXPECT_EQ(tooltip, "Not a whole number from 0 to 100: " + std::to_string(c.sent) + " is sent instead.");
        } else {
            // A valid number after a refused one has to clear the note, as "0" does after "70abc".
            EXPECT_EQ(tooltip, "");
        }
        const std::string body = send();
        const std::size_t at = body.find(R"("output_compression":)");
        // Must stop the test: npos + 21 wraps round to 20, and the number would be read from an
        // unrelated place in the body.
        ASSERT_NE(at, std::string::npos) << body;
        // 21 is the length of "output_compression": with its two quotes and the colon, so the text
        // starts at the digits; std::stoi stops at the first character that is not one, and "80,"
        // gives 80.
        EXPECT_EQ(std::stoi(body.substr(at + 21)), c.sent) << body;
    }

    // The note follows the interface language.
    compression.set_text("x");
    // The text is not typed again: the language change alone has to rewrite the tooltip that is
    // already there.
    selectInterfaceLanguage(1);
    EXPECT_EQ(compression.get_tooltip_text().raw(),
              "To nie jest liczba całkowita od 0 do 100: zamiast niej wysyłana jest wartość 100.");
}

// Makes each choice once and then looks for it in four places: the settings, the request, the
// controls after a change of role and model, and both controls and request in a newly opened
// window.
TEST_F(ImageWorkflowTest, TodaysLargerChoicesAreSentAndKeptPerRoleAndAcrossRestarts) {
    const std::string gemini = "gemini-3-pro-image-preview";
    // Handlers are set for the paths and no single replies are queued, as each case submits twice,
    // once before the restart and once after it.
    server.setHandler("/v1beta/models/" + gemini + ":generateContent", [](const RecordedRequest&) {
        return jsonReply(R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png","data":")" +
                         std::string(tinyPngBase64) + R"("}}]}}]})");
    });
    server.setHandler("/v1/images/generations", [](const RecordedRequest&) {
        return jsonReply(R"({"created":1,"data":[{"b64_json":")" + std::string(tinyPngBase64) + R"("}]})");
    });
    // Types the prompt anew each time, because the second call is made in a window that has just
    // been opened. EXPECT is used since the lambda returns a value.
    const auto sentBody = [this]() {
        textView("scrolledwindowUserMessage").get_buffer()->set_text("A lighthouse");
        EXPECT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }));
        const std::size_t before = server.requestCount();
        click("buttonSubmit");
        EXPECT_TRUE(server.waitForRequests(before + 1));
        EXPECT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }));
        return server.requests().back().body;
    };
    // Follows one choice by its names: the control, the item's text, the key its index is saved
    // under, and the dotted path of the member that carries the text in the request.
    struct Choice {
        const char* option;
        const char* text;
        const char* savedKey;
        const char* member; // where the request carries it
    };
    struct Case {
        std::string model;
        std::vector<Choice> choices;
    };
    const Case cases[] = {
        {gemini,
         {{"dropdownImagenAspectRatio", "16:9", "imagen_aspect_ratio_index",
           "generationConfig.imageConfig.aspectRatio"},
          {"dropdownGeminiImageSize", "4K", "gemini_image_size_index", "generationConfig.imageConfig.imageSize"}}},
        {"gpt-image-2.6-sunburst",
         {{"dropdownImageSize", "3840x2160", "image_size_index", "size"},
          {"dropdownImageQuality", "max", "image_quality_index", "quality"}}},
        {"gpt-image-2", {{"dropdownImageSize", "1152x2048", "image_size_index", "size"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        openWithModel(c.model);
        for (const Choice& choice : c.choices) {
            ASSERT_TRUE(shown(choice.option)) << choice.option;
            // Picks the item by its text, so the test does not depend on its position; the next
            // line compares the saved index with whatever position the list gives it.
            ASSERT_TRUE(selectItemWithText(option(choice.option), choice.text)) << choice.text;
            EXPECT_EQ(saved(choice.savedKey), std::to_string(option(choice.option).get_selected()));
        }
        std::string body = sentBody();
        for (const Choice& choice : c.choices) {
            EXPECT_EQ(bodyString(body, choice.member), choice.text) << body;
        }

        // Kept while the user works in another role and with another model.
        selectRole("translator");
        selectRole("image_generation");
        // Goes through a model of another family that shows none of the options under test:
        // gpt-image-1 has no ratio or Gemini size, Imagen no size or quality. Passing through a
        // model with the same control would prove less.
        selectModel(modelPosition(c.model == gemini ? "gpt-image-1" : "imagen-4.0-generate-001"));
        selectModel(modelPosition(c.model));
        for (const Choice& choice : c.choices) {
            EXPECT_EQ(selectedText(option(choice.option)), choice.text) << choice.option;
        }
        closeWindow();

        // And after a restart.
        openWithModel(c.model);
        // Nothing is chosen in this window, so the texts can come from the saved settings alone.
        for (const Choice& choice : c.choices) {
            EXPECT_EQ(selectedText(option(choice.option)), choice.text) << choice.option;
        }
        body = sentBody();
        for (const Choice& choice : c.choices) {
            EXPECT_EQ(bodyString(body, choice.member), choice.text) << body;
        }
        closeWindow();
    }
}

// The service turns the transparent background down, and the picture has to be made without it,
// with a note in the log. The second picture must not try the refused option again.
TEST_F(ImageWorkflowTest, ARefusedTransparentBackgroundIsLeftOutAndNamedInTheLog) {
    // Starts with no refusal remembered; one left over would make the first picture take one
    // request where two are expected.
    forgetRefusedMembers();
    // gpt-image-2 has made no transparent pictures since 30 September 2026, and says so without an error code.
    server.setHandler("/v1/images/generations", [](const RecordedRequest& request) {
        // Answers by the body alone: with the transparent background it refuses, without it the
        // same request succeeds. The param and code members are null, so the reply names the
        // option nowhere but in its message.
        if (bodyString(request.body, "background") == "transparent") {
            return jsonReply(R"({"error":{"message":"Transparent background is not supported for this model.",)"
                             R"("type":"image_generation_user_error","param":null,"code":null}})",
                             400);
        }
        return jsonReply(R"({"created":1,"data":[{"b64_json":")" + std::string(tinyPngBase64) + R"("}]})");
    });
    openWithModel("gpt-image-2");
    ASSERT_TRUE(selectItemWithText(option("dropdownImageBackground"), "transparent"));
    textView("scrolledwindowUserMessage").get_buffer()->set_text("A sticker of a fox");
    const std::string note = "The model did not accept these options, so the picture was made without them: "
                             "Image Background: transparent.";
    // The first picture costs one more round trip, the next none; both entries say what was left out.
    for (const std::size_t trips : {2u, 1u}) {
        SCOPED_TRACE(trips);
        ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }));
        const std::size_t before = server.requestCount();
        // Marks where the log ends now, so the note is looked for in this picture's entry;
        // otherwise the first entry's note would satisfy the second check.
        const std::size_t logged = chatHistory().size();
        click("buttonSubmit");
        ASSERT_TRUE(server.waitForRequests(before + trips));
        ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }));
        settle();
        // The wait above is satisfied once the count is reached; this comparison, made after
        // everything has settled, catches a request too many.
        EXPECT_EQ(server.requestCount(), before + trips);
        // Looks at the last request sent: the member has to be absent altogether, not sent with
        // another value.
        EXPECT_FALSE(bodyHasMember(server.requests().back().body, "background"));
        EXPECT_TRUE(shown("buttonShowImage"));
        const std::string entry = chatHistory().substr(logged);
        EXPECT_NE(entry.find("Image generated successfully.\n" + note), std::string::npos) << entry;
    }
    // The choice stays as the user made it, for a model that takes it.
    EXPECT_EQ(selectedText(option("dropdownImageBackground")), "transparent");
    // Clears what this test made the application remember, so that a later test in the same
    // process can send a background again.
    forgetRefusedMembers();
}

// Drops one real picture on the window for three models. Two must send it for editing and then
// empty the strip; the third must answer with one line, send nothing and keep the picture.
TEST_F(ImageWorkflowTest, AnAttachedPictureIsEditedByEachProviderOrRefusedInOneLine) {
    const std::string picture = folder + "/cat.png";
    {
        // A real PNG of 64 by 48 pixels is written, so that the dropped file can be decoded as a
        // picture.
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 64, 48);
        gdk_pixbuf_fill(pixbuf, 0x3366ccff);
        ASSERT_TRUE(gdk_pixbuf_save(pixbuf, picture.c_str(), "png", nullptr, nullptr));
        g_object_unref(pixbuf);
    }
    gchar* contents = nullptr;
    gsize length = 0;
    ASSERT_TRUE(g_file_get_contents(picture.c_str(), &contents, &length, nullptr));
    // The length is passed explicitly because PNG data contains zero bytes, and a string built
    // from the pointer alone would end at the first of them.
    const std::string pictureBytes(contents, length);
    g_free(contents);
    // g_base64_encode puts no line breaks in its output, so the whole picture can be searched for
    // as one run of characters in a JSON body.
    g_autofree gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(pictureBytes.data()), length);

    struct Row {
        const char* model;
        const char* path;  // where the edit goes; "" when nothing may be sent
        std::string reply; // the service's answer
        const char* shown; // the log's line after "AI (…):"
    };
    const Row rows[] = {
        {"gpt-image-1", "/v1/images/edits",
         R"({"created":1,"data":[{"b64_json":")" + std::string(tinyPngBase64) + R"("}]})",
         "Image generated successfully."},
        {"gemini-2.5-flash-image-preview", "/v1beta/models/gemini-2.5-flash-image-preview:generateContent",
         R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png","data":")" +
             std::string(tinyPngBase64) + R"("}}]}}]})",
         "Image generated successfully."},
        {"imagen-4.0-generate-001", "", "", "This model cannot edit pictures: imagen-4.0-generate-001"},
    };
    // Looks the strip up in the window at each call, because every row opens a new window and a
    // reference kept from the last one would be stale.
    const auto attached = [this]() {
        return dynamic_cast<AttachedFilesStrip&>(*window->getNamedWidget("scrolledwindowSelectedFiles"))
            .getFiles()
            .size();
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        openWithModel(row.model);
        ASSERT_TRUE(dropFiles(*window, {picture}));
        settle();
        textView("scrolledwindowUserMessage").get_buffer()->set_text("Give the cat a hat");
        ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }));
        // A reply queued for the model that sends nothing would have no request to answer.
        if (*row.path != '\0') {
            server.queueReply(jsonReply(row.reply));
        }
        const std::size_t before = server.requestCount();
        click("buttonSubmit");
        // Waits for Submit alone, unlike the other tests, because for the refused row no request
        // will ever come.
        ASSERT_TRUE(iterateUntil([this]() { return sensitive("buttonSubmit"); }, std::chrono::seconds(20)));
        settle();
        const std::string log = chatHistory();
        // rfind finds the header of the last answer, find the end of that header, and 4 skips the
        // bracket, the colon and two newlines. The rest of the log is compared whole, so a second
        // line after the message would fail.
        const std::string last = log.substr(log.find("):\n\n", log.rfind("AI (")) + 4);
        EXPECT_EQ(last, row.shown);
        if (*row.path == '\0') {
            EXPECT_EQ(server.requestCount(), before);
            EXPECT_EQ(attached(), 1u); // refused: the picture stays to try with another model
        } else {
            // Stops the test unless exactly one request was added, since the next line takes the
            // last one as this row's edit.
            ASSERT_EQ(server.requestCount(), before + 1);
            const RecordedRequest sent = server.requests().back();
            EXPECT_EQ(sent.path, row.path);
            // The picture itself went, byte for byte: in the form's image part, or as inline data before the
            // prompt.
            if (std::string(row.model).starts_with("gpt")) {
                EXPECT_NE(sent.body.find(pictureBytes), std::string::npos);
                EXPECT_NE(sent.body.find("Give the cat a hat"), std::string::npos);
            } else {
                const auto data = sent.body.find(encoded);
                EXPECT_NE(data, std::string::npos);
                EXPECT_LT(data, sent.body.find("Give the cat a hat"));
            }
            EXPECT_TRUE(shown("buttonShowImage"));
            EXPECT_EQ(attached(), 0u); // edited: the picture leaves the strip
        }
        closeWindow();
    }
}
