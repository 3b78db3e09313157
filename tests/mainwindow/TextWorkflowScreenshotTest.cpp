// Not part of the normal run: pictures of the main window after a translation and with two attached files.
//   scripts/test-session.sh build/tests/test_mainwindow --gtest_also_run_disabled_tests
//       --gtest_filter='TextWorkflowScreenshots.*'
// writes screenshot-translator.png and screenshot-programmer.png into $PARLAVOX_SCREENSHOT_DIR (default: the
// current folder), taken from the X screen the way a user sees the window.
#include "TextWorkflowSupport.h"

#include <gtkmm/settings.h>

#include <filesystem>

#include <cstdlib>

using namespace parlavox_test;

// Drives the real window through a translation and then a two-file programmer request, both
// answered by the loopback provider, and takes a picture after each answer. Both steps share one
// window, so the second picture is taken after a role switch, not a fresh start. The pictures come
// from the X root window, so the main window has to lie uncovered at the top left corner of the
// screen.
class TextWorkflowScreenshots : public TextWorkflowFixture {
protected:
    std::string folder = makeTempFolder("parlavox-shot-");

    void TearDown() override {
        // The base teardown comes first, so the attached files still exist while it runs.
        TextWorkflowFixture::TearDown();
        removeTree(folder);
    }

    void openDarkWindow() {
        // As the program asks for it.
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
        openWindow();
    }

    void saveScreen(const std::string& name) {
        settle();
        // Another 300 ms of main loop lets the last frame reach the screen, which is what gets
        // read.
        iterateFor(std::chrono::milliseconds(300));
        const char* target = g_getenv("PARLAVOX_SCREENSHOT_DIR");
        const std::string path = std::string(target ? target : ".") + "/" + name;
        // A 1200x800 window gives the crop 1200x800+0+0, counted from the screen's corner.
        const std::string command = "import -window root -crop " + std::to_string(window->get_width()) + "x" +
                                    std::to_string(window->get_height()) + "+0+0 +repage '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
};

TEST_F(TextWorkflowScreenshots, DISABLED_TranslatorAndProgrammer) {
    openDarkWindow();
    widget<Gtk::DropDown>("dropdownTranslationLanguage").set_selected(1);
    answerWith("Dzień dobry! Spotkajmy się jutro o dziesiątej w bibliotece, a potem pójdziemy razem na kawę.",
               "\"Dzień dobry\" is the usual daytime greeting. \"Spotkajmy się\" (let's meet) is the first person "
               "plural imperative of \"spotkać się\". \"O dziesiątej\" means \"at ten\" (o'clock); the hour is an "
               "ordinal number in the locative case.");
    typeAndWaitFor("scrolledwindowUserText",
                   "Good morning! Let's meet tomorrow at ten in the library, and then we'll go for coffee together.");
    // No wait is needed, since the text above has already enabled Submit.
    type("scrolledwindowUserMessage", "Please keep it friendly.");
    submitAndWait();
    saveScreen("screenshot-translator.png");

    selectRole("programmer");
    const std::string header = folder + "/src/net/HttpExchange.h";
    const std::string source = folder + "/src/net/HttpExchange.cpp";
    // Both files share one parent folder; creating it again on the second pass is no error.
    for (const std::string& path : {header, source}) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, "// exchange\nint exchange();\n");
    }
    choose(header);
    choose(source);
    // Replaces the translator's reply. The empty explanation still travels inside its pair of
    // tags.
    answerWith("The header declares exchange() but nothing includes it; the source should include its own header "
               "first, so a missing declaration shows up at once.",
               "");
    typeAndWaitFor("scrolledwindowUserMessage", "Do these two files fit together?");
    submitAndWait();
    saveScreen("screenshot-programmer.png");
}
