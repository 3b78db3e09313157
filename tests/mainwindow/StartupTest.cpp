#include "MainWindowFixture.h"

#include "app/ParlavoxApplication.h"
#include "app/Startup.h"

#include <glib.h>

#include <filesystem>
#include <optional>

namespace {

// Sets or unsets an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name(name) {
        if (const char* old = g_getenv(name)) {
            previous = old;
        }
        if (value != nullptr) {
            g_setenv(name, value, TRUE);
        } else {
            g_unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (previous) {
            g_setenv(name, previous->c_str(), TRUE);
        } else {
            g_unsetenv(name);
        }
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

} // namespace

class StartupTest : public MainWindowFixture {};

TEST_F(StartupTest, WindowAppearsOnlyAfterTheFirstRefreshReachedTheMainLoop) {
    registerModels();
    window = std::make_unique<MainWindow>();
    int presented = 0;
    window->signalWindowReady.connect([this, &presented]() {
        ++presented;
        window->present();
    });
    window->refreshAfterConstruction();
    EXPECT_EQ(presented, 0);
    EXPECT_FALSE(window->get_visible());
    EXPECT_EQ(window->get_title(), "Parlavox");

    ASSERT_TRUE(parlavox_test::iterateUntil([this]() { return window->get_mapped(); }));
    EXPECT_EQ(presented, 1);
    settle();
    EXPECT_EQ(window->get_width(), 1280);
    EXPECT_EQ(window->get_height(), 800);
    EXPECT_EQ(window->getCurrentAIModel(), "gpt-4.1");
    EXPECT_EQ(widget<Gtk::Label>("labelAIRole").get_text(), "AI role");
    EXPECT_EQ(visibleNamedWidgets().count("dropdownTranslationLanguage"), 1u);
}

TEST_F(StartupTest, TextViewsAreSetUpForTheirRole) {
    openWindow();
    struct View {
        const char* name;
        bool editable;
        bool acceptsTab;
    };
    for (const View& v :
         {View{"scrolledwindowUserText", true, false}, View{"scrolledwindowBlackboard", false, false},
          View{"scrolledwindowAIText", true, false}, View{"scrolledwindowTeacherExplanation", false, false},
          View{"scrolledwindowUserMessage", true, false}, View{"scrolledwindowAIExplanation", false, true},
          View{"scrolledwindowChatHistory", false, true}, View{"scrolledwindowSpeakerInstruction", true, true}}) {
        Gtk::TextView& view = textView(v.name);
        EXPECT_EQ(view.get_editable(), v.editable) << v.name;
        EXPECT_EQ(view.get_accepts_tab(), v.acceptsTab) << v.name;
        EXPECT_EQ(view.get_wrap_mode(), Gtk::WrapMode::WORD_CHAR) << v.name;
        EXPECT_EQ(view.get_name() == "chat_history_view", std::string(v.name) == "scrolledwindowChatHistory") << v.name;
    }
}

TEST_F(StartupTest, SchemaFolderDefaultsToTheWorkingFolder) {
    {
        ScopedEnvironment unset("GSETTINGS_SCHEMA_DIR", nullptr);
        MainWindow constructed;
        ASSERT_NE(g_getenv("GSETTINGS_SCHEMA_DIR"), nullptr);
        EXPECT_EQ(std::string(g_getenv("GSETTINGS_SCHEMA_DIR")), std::filesystem::current_path().string());
    }
    {
        ScopedEnvironment chosen("GSETTINGS_SCHEMA_DIR", "/opt/schemas");
        MainWindow constructed;
        EXPECT_EQ(std::string(g_getenv("GSETTINGS_SCHEMA_DIR")), "/opt/schemas");
    }
}

TEST_F(StartupTest, ClosingTheWindowRemovesTheScratchFolder) {
    openWindow();
    const std::string scratch = config.getTempFolder();
    parlavox_test::writeFile(scratch + "/speech_1234.wav", "RIFF");
    window->close();
    EXPECT_FALSE(std::filesystem::exists(scratch));
}

TEST_F(StartupTest, TheRendererIsChosenOnTheOpenDisplayAndAUsersChoiceStays) {
    // The test session disables OpenGL for GDK, as a machine without GL would.
    ASSERT_TRUE(openGLUnavailable());
    struct Case {
        const char* usersChoice;
        const char* chosen;
    };
    for (const Case& c : {Case{nullptr, "cairo"}, Case{"", "cairo"}, Case{"ngl", "ngl"}, Case{"gl", "gl"}}) {
        SCOPED_TRACE(c.usersChoice ? c.usersChoice : "no choice");
        ScopedEnvironment renderer("GSK_RENDERER", c.usersChoice);
        chooseRenderer();
        EXPECT_STREQ(g_getenv("GSK_RENDERER"), c.chosen);
    }
}

// Run alone (tests/CMakeLists.txt), with OpenGL allowed and GTK not started yet, as the program starts: the probe
// sees the display GTK opened and leaves GL in place.
class StartupWithOpenGL : public StartupTest {};

TEST_F(StartupWithOpenGL, DISABLED_OpenGLIsKeptWhereTheDisplayHasIt) {
    ASSERT_EQ(gdk_display_get_default(), nullptr);
    auto application = Gtk::Application::create("com.parlavox.test.renderer", Gio::Application::Flags::NON_UNIQUE);
    chooseRendererAtStartup(*application);
    ASSERT_TRUE(application->register_application());
    GdkDisplay* display = gdk_display_get_default();
    ASSERT_NE(display, nullptr);
    // Asked again only now, when the display is open: this machine can draw with GL.
    ASSERT_TRUE(gdk_display_prepare_gl(display, nullptr));
    EXPECT_EQ(g_getenv("GSK_RENDERER"), nullptr);
}

TEST_F(StartupTest, ALaterActivationBringsTheOneWindowForward) {
    auto application = ParlavoxApplication::create("com.parlavox.test", Gio::Application::Flags::NON_UNIQUE);
    ASSERT_TRUE(application->register_application());
    application->activate();
    ASSERT_EQ(application->get_windows().size(), 1u);
    Gtk::Window* window = const_cast<Gtk::Window*>(application->get_windows().front());
    EXPECT_FALSE(window->get_visible());
    EXPECT_TRUE(parlavox_test::iterateUntil([window]() { return window->get_mapped(); }));
    // Another start of the program: the same window, and with it the one store of kept conversations.
    application->activate();
    ASSERT_EQ(application->get_windows().size(), 1u);
    EXPECT_EQ(application->get_windows().front(), window);

    // Quitting closes the window, and the application deletes it.
    struct Deletions : sigc::notifiable {
        int count = 0;
    } deleted;
    window->add_destroy_notify_callback(&deleted,
                                        [](sigc::notifiable* data) { ++static_cast<Deletions*>(data)->count; });
    application->activate_action("quit");
    EXPECT_TRUE(application->get_windows().empty());
    EXPECT_TRUE(parlavox_test::iterateUntil([&deleted]() { return deleted.count == 1; }));
}

// Run alone (tests/CMakeLists.txt), with GTK not started yet and the user's XDG_CONFIG_DIRS set, as the program
// starts: GTK loads the theme dark from the start, so nothing asks it to load the theme again, and programs started
// later get the user's folders back.
class StartupDarkTheme : public StartupTest {};

TEST_F(StartupDarkTheme, DISABLED_TheThemeIsLoadedDarkOnce) {
    ASSERT_EQ(gdk_display_get_default(), nullptr);
    ASSERT_NE(g_getenv("XDG_CONFIG_DIRS"), nullptr);
    const std::string usersFolders = g_getenv("XDG_CONFIG_DIRS");
    auto application = Gtk::Application::create("com.parlavox.test.theme", Gio::Application::Flags::NON_UNIQUE);
    int darkRequestsAfterLoading = 0;
    // Runs before the program's own handler: the settings (and the theme) exist from here on.
    application->signal_startup().connect([&darkRequestsAfterLoading]() {
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme().signal_changed().connect(
            [&darkRequestsAfterLoading]() { ++darkRequestsAfterLoading; });
    });
    requestDarkTheme(*application);
    ASSERT_TRUE(application->register_application());
    EXPECT_TRUE(Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme());
    EXPECT_EQ(darkRequestsAfterLoading, 0);
    EXPECT_EQ(std::string(g_getenv("XDG_CONFIG_DIRS")), usersFolders);
}
