// Screen readers get a name for every input the user can reach: the caption shown beside it, or, where the caption
// is blank, a text of its own in the interface language.
#include "TextWorkflowSupport.h"

#include <gtk/gtk.h>

#include <map>

using namespace parlavox_test;

namespace {

// Each input with the caption that names it.
const std::map<std::string, std::string> captions = {
    {"dropdownAIRole", "labelAIRole"},
    {"dropdownInterfaceLanguage", "labelInterfaceLanguage"},
    {"dropdownAIModel", "labelAIModel"},
    {"dropdownTranslationLanguage", "labelTranslationLanguage"},
    {"dropdownTTSVoice", "labelTTSVoice"},
    {"scrolledwindowUserText", "labelUserText"},
    {"scrolledwindowBlackboard", "labelBlackboard"},
    {"scrolledwindowAIText", "labelAIText"},
    {"scrolledwindowTeacherExplanation", "labelTeacherExplanation"},
    {"scrolledwindowUserMessage", "labelUserMessage"},
    {"scrolledwindowAIExplanation", "labelAIExplanation"},
    {"scrolledwindowChatHistory", "labelChatHistory"},
    {"scrolledwindowSpeakerInstruction", "labelSpeakerInstruction"},
    {"checkbuttonChatContext", "labelChatContext"},
    {"dropdownImageSize", "labelImageSize"},
    {"dropdownImageQuality", "labelImageQuality"},
    {"dropdownImageStyle", "labelImageStyle"},
    {"dropdownImageBackground", "labelImageBackground"},
    {"dropdownImagenAspectRatio", "labelImagenAspectRatio"},
    {"dropdownImagenAddWatermark", "labelImagenAddWatermark"},
    {"dropdownGeminiImageSize", "labelGeminiImageSize"},
    {"entryImagenCompressionQuality", "labelImagenCompressionQuality"},
};

// The caption labels of the image options are not named widgets; they are found by their text.
const std::map<std::string, std::string> optionCaptionKeys = {
    {"labelImageSize", "image_size"},
    {"labelImageQuality", "image_quality"},
    {"labelImageStyle", "image_style"},
    {"labelImageBackground", "image_background"},
    {"labelImagenAspectRatio", "imagen_aspect_ratio"},
    {"labelImagenAddWatermark", "imagen_add_watermark"},
    {"labelGeminiImageSize", "gemini_image_size"},
    {"labelImagenCompressionQuality", "imagen_compression_quality"},
};

} // namespace

// Runs the real window on GTK's test accessibility backend, which lets a test ask what name an
// input carries. The sweep in checkShownInputs() walks the window's named widgets, reduces each to
// its focusable input with inputOf(), finds the caption with captionLabel() and compares the two.
// Inputs without a caption are compared by text through checkLabel().
class AccessibilityTest : public TextWorkflowFixture {
protected:
    // Holds the picture path put into the config and the file the second test attaches; TearDown
    // removes it.
    std::string folder = makeTempFolder("parlavox-a11y-");

    GPrintFunc previousPrint = nullptr;
    // Empty stands for a variable that was not set, and TearDown then unsets it again.
    std::string previousBackend;

    void SetUp() override {
        // The sessions switch accessibility off; GTK's test backend keeps the names where a test can read them.
        // GTK picks the backend once per process, so this works only when no widget was made before (as when
        // CTest runs each test on its own).
        if (const char* backend = g_getenv("GTK_A11Y")) {
            // Copied at once, because the pointer from g_getenv may not outlive the g_setenv call
            // that follows.
            previousBackend = backend;
        }
        g_setenv("GTK_A11Y", "test", TRUE);
        Gtk::Label probe;
        // Creating a context for a throwaway label shows which backend the process ended up with:
        // a null result means none is active, and every check below would then have nothing to
        // read.
        GtkATContext* context =
            gtk_at_context_create(GTK_ACCESSIBLE_ROLE_LABEL, GTK_ACCESSIBLE(probe.gobj()), gdk_display_get_default());
        if (context == nullptr) {
            // GTEST_SKIP returns from SetUp here, so the test body does not run, but TearDown
            // still does. previousPrint is null in that case, which gives GLib its default print
            // handler back.
            GTEST_SKIP() << "accessibility is off in this process; run this test on its own";
        }
        g_object_unref(context);
        // The test backend prints every change.
        previousPrint = g_set_print_handler([](const char*) {});
        // Runs after the backend is settled and printing is muted. The models and settings that
        // follow are added before a test calls openWindow(), so the window opens with them.
        TextWorkflowFixture::SetUp();
        config.addModel("Voice", "gpt-4o-mini-tts", "openai", "tts");
        // The first test steps through dropdown positions 0 to 3 for these four models, so a model
        // added or removed here needs that loop changed too.
        const std::pair<const char*, const char*> imageModels[] = {{"dall-e-3", "openai"},
                                                                   {"gpt-image-1", "openai"},
                                                                   {"imagen-4.0-generate-001", "google_gemini"},
                                                                   {"gemini-3-pro-image-preview", "google_gemini"}};
        for (const auto& [id, provider] : imageModels) {
            config.addModel(id, id, provider, "image_generation");
        }
        // A JPEG output and the watermark switch on: every image option can show.
        config.setValue("image_generation_file_path", folder + "/picture.jpg");
        config.setValue("enable_imagen_watermark", "true");
    }

    void TearDown() override {
        // The base goes first, so the folder, the muted printing and the test backend are still in
        // place while it runs.
        TextWorkflowFixture::TearDown();
        config.setValue("openai_api_key", "");
        removeTree(folder);
        g_set_print_handler(previousPrint);
        if (previousBackend.empty()) {
            g_unsetenv("GTK_A11Y");
        } else {
            g_setenv("GTK_A11Y", previousBackend.c_str(), TRUE);
        }
    }

    // The widget that takes the focus: a text view rather than its scrolled window.
    static Gtk::Widget* inputOf(Gtk::Widget& named) {
        // A scrolled window that holds something other than a text view gives null here, and the
        // caller then skips it as no input.
        if (auto* scrolled = dynamic_cast<Gtk::ScrolledWindow*>(&named)) {
            return dynamic_cast<Gtk::TextView*>(scrolled->get_child());
        }
        // Buttons, plain labels and boxes among the named widgets end up as null and are not asked
        // for a caption.
        const bool input = dynamic_cast<Gtk::DropDown*>(&named) || dynamic_cast<Gtk::Entry*>(&named) ||
                           dynamic_cast<Gtk::CheckButton*>(&named);
        return input ? &named : nullptr;
    }

    // Returns the label itself rather than its text, because the relation check compares widgets.
    // An image option's caption that is not found gives null, which the caller reports as a
    // failure.
    Gtk::Label* captionLabel(const std::string& name) {
        if (const auto key = optionCaptionKeys.find(name); key != optionCaptionKeys.end()) {
            // Looked up in the language the window shows now, so the search still matches after a
            // language switch.
            const std::string text = AppTexts().getText(window->getInterfaceLanguagePosition(), key->second);
            // The captions sit in the cells of the option rows.
            std::vector<Gtk::Widget*> pending{&widget<Gtk::Box>("boxToolBarImageGeneration")};
            while (!pending.empty()) {
                // Taking from the back makes this a depth-first walk without recursion. The first
                // label with exactly this text is returned, so the captions inside the box have to
                // differ from one another.
                Gtk::Widget* at = pending.back();
                pending.pop_back();
                if (auto* label = dynamic_cast<Gtk::Label*>(at); label && label->get_text().raw() == text) {
                    return label;
                }
                for (Gtk::Widget* child = at->get_first_child(); child; child = child->get_next_sibling()) {
                    pending.push_back(child);
                }
            }
            return nullptr;
        }
        return &widget<Gtk::Label>(name);
    }

    // Returns "" when the input carries the expected name, and otherwise what GTK found instead,
    // so a failing EXPECT_EQ against "" prints the actual name.
    static std::string checkLabel(Gtk::Widget& input, const std::string& expected) {
        char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(input.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                         expected.c_str());
        const std::string result = wrong ? wrong : "";
        // The string belongs to the caller; on a match it is null, which g_free accepts.
        g_free(wrong);
        return result;
    }

    // Checks every input shown now; returns how many there were.
    int checkShownInputs() {
        int checked = 0;
        for (const auto& [name, named] : window->getNamedWidgets()) {
            Gtk::Widget* input = inputOf(*named);
            // is_visible() also takes the parents into account, so an input inside a hidden row is
            // skipped even if its own visible flag is set.
            if (input == nullptr || !named->is_visible()) {
                continue;
            }
            SCOPED_TRACE(std::string(name));
            ++checked;
            // This entry is named by a text of its own instead of a caption, so it is checked by
            // property and not by relation. The expected text is the English one, which ties this
            // sweep to interface language 0.
            if (name == "entryOpenAIOutputCompression") {
                EXPECT_EQ(checkLabel(*input, "Output compression (%)"), "");
                continue;
            }
            const auto caption = captions.find(std::string(name));
            Gtk::Label* label = caption != captions.end() ? captionLabel(caption->second) : nullptr;
            // Reached when an input is missing from the captions map or its caption label cannot
            // be found. A newly named input therefore fails here until it gets an entry in the
            // map. ADD_FAILURE does not stop the loop, so the continue is what keeps the null
            // label from being used below.
            if (label == nullptr) {
                ADD_FAILURE() << "no caption";
                continue;
            }
            // What a screen reader says is what the user sees beside the input.
            EXPECT_TRUE(label->is_visible());
            EXPECT_NE(label->get_text(), "");
            // The related widgets are a variable argument list that must end with nullptr. The
            // result is null when the input is labelled by exactly this label, and otherwise a
            // string to be freed.
            char* wrong = gtk_test_accessible_check_relation(
                GTK_ACCESSIBLE(input->gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY, label->gobj(), nullptr);
            EXPECT_EQ(wrong, nullptr) << "labelled by " << (wrong ? wrong : "");
            g_free(wrong);
        }
        return checked;
    }
};

// The lower bound of 5 keeps the test from passing on a window that shows hardly any inputs: a
// sweep that finds none has no failing check of its own.
TEST_F(AccessibilityTest, EveryShownInputOfEveryRoleIsNamedByTheCaptionBesideIt) {
    openWindow();
    for (const std::string& role : AppCatalog().roleIds) {
        SCOPED_TRACE(role);
        selectRole(role);
        if (role != "image_generation") {
            EXPECT_GE(checkShownInputs(), 5);
            continue;
        }
        // The image role is swept once per model, since the options on show depend on the model
        // selected.
        for (guint model = 0; model < 4; ++model) {
            SCOPED_TRACE(model);
            widget<Gtk::DropDown>("dropdownAIModel").set_selected(model);
            settle();
            EXPECT_GE(checkShownInputs(), 5);
        }
    }
}

// Covers the two kinds of names that come from a text instead of a caption: the remove button of
// an attached file, whose name includes the file name, and the compression entry.
TEST_F(AccessibilityTest, NamesOfTheirOwnFollowTheInterfaceLanguage) {
    openWindow();
    selectRole("programmer");
    const std::string file = folder + "/notes.txt";
    writeFile(file, "notes");
    choose(file);
    // Called again for each language instead of keeping one reference, so the check also holds if
    // the strip builds its chips anew when the language changes.
    auto removeButton = [&]() -> Gtk::Widget& {
        auto& files = widget<Gtk::ScrolledWindow>("scrolledwindowSelectedFiles");
        std::vector<Gtk::Widget*> pending{&files};
        while (!pending.empty()) {
            Gtk::Widget* at = pending.back();
            pending.pop_back();
            // One file is attached, so the first button met in the strip is the one that removes
            // it.
            if (dynamic_cast<Gtk::Button*>(at)) {
                return *at;
            }
            for (Gtk::Widget* child = at->get_first_child(); child; child = child->get_next_sibling()) {
                pending.push_back(child);
            }
        }
        // The lambda returns a reference and has nothing to return without a button; the exception
        // ends the test as failed.
        throw std::runtime_error("no remove button");
    };
    // Its name is read directly, without asking whether the entry is visible in the programmer
    // role.
    auto& compression = widget<Gtk::Entry>("entryOpenAIOutputCompression");
    const struct {
        guint language;
        const char* removeName;
        const char* compressionName;
    } cases[] = {
        {1, "Usuń notes.txt", "Kompresja obrazu (%)"},
        {2, "删除 notes.txt", "输出压缩率 (%)"},
        {0, "Remove notes.txt", "Output compression (%)"},
    };
    // Language 0 comes last, so its names have to be set by a switch back from language 2 and
    // cannot simply be left over from opening the window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        selectInterfaceLanguage(c.language);
        EXPECT_EQ(checkLabel(removeButton(), c.removeName), "");
        EXPECT_EQ(checkLabel(compression, c.compressionName), "");
    }
}
