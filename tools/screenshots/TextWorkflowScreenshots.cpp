// Pictures of the main window after a translation and with two attached files: screenshot-translator.png and
// screenshot-programmer.png (see ScreenshotSupport.h).
#include "ScreenshotSupport.h"
#include "TextWorkflowSupport.h"

#include <filesystem>

using namespace parlavox_test;

// Drives the main window through whole exchanges with prepared answers and saves what the X screen
// then shows as PNG files. Both tests go the same way: open the window in the dark theme, set an
// answer, type a question, submit, wait, then save. Files to attach are first put in a temporary
// folder of the test's own, while the pictures go to the screenshot folder.
class TextWorkflowScreenshots : public TextWorkflowFixture {
protected:
    std::string folder = makeTempFolder("parlavox-shot-");

    // The folder goes last, after the base fixture's own teardown, because the attached files lie
    // in it.
    void TearDown() override {
        TextWorkflowFixture::TearDown();
        removeTree(folder);
    }

    // The theme is set before the window opens, so its first drawing is already dark. The setting
    // belongs to the whole process and stays on after the test.
    void openDarkWindow() {
        preferDarkTheme();
        openWindow();
    }

    // The crop starts at the screen's top left corner and takes the window's size, so the window
    // has to sit at +0+0: at 900 by 700 it cuts 900x700+0+0.
    void saveScreen(const std::string& name) {
        settle();
        saveWindowScreenshot(*window, name);
    }
};

TEST_F(TextWorkflowScreenshots, TranslatorAndProgrammer) {
    openDarkWindow();
    widget<Gtk::DropDown>("dropdownTranslationLanguage").set_selected(1);
    // Set before the request is submitted, so the answer is ready when it goes out.
    answerWith("Dzień dobry! Spotkajmy się jutro o dziesiątej w bibliotece, a potem pójdziemy razem na kawę.",
               "\"Dzień dobry\" is the usual daytime greeting. \"Spotkajmy się\" (let's meet) is the first person "
               "plural imperative of \"spotkać się\". \"O dziesiątej\" means \"at ten\" (o'clock); the hour is an "
               "ordinal number in the locative case.");
    typeAndWaitFor("scrolledwindowUserText",
                   "Good morning! Let's meet tomorrow at ten in the library, and then we'll go for coffee together.");
    type("scrolledwindowUserMessage", "Please keep it friendly.");
    submitAndWait();
    saveScreen("screenshot-translator.png");

    selectRole("programmer");
    const std::string header = folder + "/src/net/HttpExchange.h";
    const std::string source = folder + "/src/net/HttpExchange.cpp";
    // Both paths share one parent; create_directories accepts a folder that already exists, so the
    // second pass does not fail.
    for (const std::string& path : {header, source}) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, "// exchange\nint exchange();\n");
    }
    choose(header);
    choose(source);
    answerWith("## Review\n\nThe header declares `exchange()`, but **nothing includes it**. Two changes:\n\n"
               "1. Include the header first in the source, so a missing declaration shows up at once.\n"
               "2. Give the declaration its *return meaning* in a comment.\n\n"
               "```cpp\n#include \"net/HttpExchange.h\"\n\nint exchange() {\n    return 0; // nothing sent yet\n}\n```"
               "\n\nThen build once more:\n\n```sh\ncmake --build build -j2\n```\n\n"
               "See [the include guide](https://gcc.gnu.org/onlinedocs/cpp/Header-Files.html).",
               "");
    typeAndWaitFor("scrolledwindowUserMessage", "Do these two files fit together?");
    submitAndWait();
    saveScreen("screenshot-programmer.png");
}

TEST_F(TextWorkflowScreenshots, ConversationAboutAPicture) {
    openDarkWindow();
    selectRole("custom_role");
    // A picture of this program's own first start, as a user would ask about a window.
    const std::string picture = folder + "/first-start.png";
    // Throws when the source picture is missing, which ends the test here as failed.
    std::filesystem::copy_file(std::string(PARLAVOX_SOURCE_DIR) + "/docs/screenshot-first-run.png", picture);
    click("buttonSelectFiles");
    auto chooser = window->getFileChooser();
    ASSERT_TRUE(chooser);
    chooser->set_file(Gio::File::create_for_path(picture));
    // GTK applies set_file asynchronously, so the response must wait until the file is listed;
    // sent earlier, it could find no selection.
    ASSERT_TRUE(iterateUntil([&] { return chooser->get_files()->get_n_items() == 1; }));
    g_signal_emit_by_name(chooser->gobj(), "response", GTK_RESPONSE_ACCEPT);
    settle();
    answerWith("## What the window says\n\nNo model is registered yet, so **Submit** and the other buttons that "
               "send a request are off.\n\n1. Open *Settings → AI models*.\n2. Add a model of your provider and "
               "its API key.\n\nThe buttons turn on once the model is chosen.",
               "");
    typeAndWaitFor("scrolledwindowUserMessage", "Why can't I press anything in this window?");
    submitAndWait();
    // The next question, about the same picture attached again: its thumbnail in the strip.
    click("buttonSelectFiles");
    // Fetched again so that the steps below act on the chooser this click opened.
    chooser = window->getFileChooser();
    ASSERT_TRUE(chooser);
    chooser->set_file(Gio::File::create_for_path(picture));
    ASSERT_TRUE(iterateUntil([&] { return chooser->get_files()->get_n_items() == 1; }));
    g_signal_emit_by_name(chooser->gobj(), "response", GTK_RESPONSE_ACCEPT);
    // Typed but not submitted, so the question and the attachment are still waiting in the window
    // when the picture is taken.
    type("scrolledwindowUserMessage", "Where is Settings in this picture?");
    iterateFor(std::chrono::milliseconds(500));
    saveScreen("screenshot-picture-conversation.png");
}
