// Shared main for every test binary: each test runs with a fresh, private configuration folder,
// and binaries that build widgets initialise GTK once (never while only listing tests).
#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef PARLAVOX_TEST_GTK
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#endif

#include "support/TestEnvironment.h"

namespace {

class PrivateConfigListener : public testing::EmptyTestEventListener {
    std::string folder;

    void OnTestStart(const testing::TestInfo&) override {
        // A child process a test starts works in that test's folders, which the test removes.
        if (const char* shared = g_getenv("PARLAVOX_TEST_FOLDERS")) {
            g_setenv("XDG_CONFIG_HOME", shared, TRUE);
            g_setenv("XDG_DATA_HOME", (std::string(shared) + "/data").c_str(), TRUE);
            return;
        }
        folder = parlavox_test::makeTempFolder("parlavox-config-");
        g_setenv("XDG_CONFIG_HOME", folder.c_str(), TRUE);
        // Kept conversations too: no test sees another's.
        g_setenv("XDG_DATA_HOME", (folder + "/data").c_str(), TRUE);
    }
    void OnTestEnd(const testing::TestInfo&) override {
        if (folder.empty()) {
            return;
        }
        parlavox_test::removeTree(folder);
        folder.clear();
    }
};

bool onlyListing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Never let a test reach the real user's settings, even before the first test starts.
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    if (!onlyListing(argc, argv)) {
        std::string base = parlavox_test::makeTempFolder("parlavox-test-");
        g_setenv("XDG_CONFIG_HOME", base.c_str(), TRUE);
        g_setenv("XDG_DATA_HOME", (base + "/data").c_str(), TRUE);
#ifdef PARLAVOX_TEST_GTK
        // A child test that starts GTK itself, the way the program does, asks for no display up front.
        if (g_getenv("PARLAVOX_TEST_GTK_STARTS_LATER") == nullptr) {
            if (!gtk_init_check()) {
                std::fprintf(stderr, "no display: run the tests through scripts/test-session.sh\n");
                return 1;
            }
            Gtk::init_gtkmm_internals();
        }
#endif
        testing::UnitTest::GetInstance()->listeners().Append(new PrivateConfigListener);
        int result = RUN_ALL_TESTS();
        parlavox_test::removeTree(base);
        // A filter that matches nothing (a renamed case, say) would otherwise pass without testing anything. The
        // entry that runs the cases no suite entry names is the one that normally has none.
        if (testing::UnitTest::GetInstance()->test_to_run_count() == 0 &&
            g_getenv("PARLAVOX_TEST_NONE_EXPECTED") == nullptr) {
            std::fprintf(stderr, "no test matches the filter\n");
            return 1;
        }
        return result;
    }
    return RUN_ALL_TESTS();
}
