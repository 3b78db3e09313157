/*
 * Starts this same test binary again with a filter and a replaced bus address, then judges the
 * child by its exit status and its printed report.
 */
#include "support/ChildTests.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace parlavox_test {

void expectChildTestsPass(const std::string& suite, const std::string& busAddress) {
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    ASSERT_NE(self, nullptr);
    const std::string filter = "--gtest_filter=" + suite + ".DISABLED_*";
    const gchar* argv[] = {self, filter.c_str(), "--gtest_also_run_disabled_tests", nullptr};
    gchar** environment = g_get_environ();
    // g_environ_setenv takes over the array and may return a different one, so the result has to
    // be assigned back.
    environment = g_environ_setenv(environment, "DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), TRUE);
    gchar* out = nullptr;
    gint status = -1;
    GError* error = nullptr;
    // The child's own warnings about the missing bus are expected; its test report is what counts.
    const bool spawned = g_spawn_sync(nullptr, const_cast<gchar**>(argv), environment, G_SPAWN_STDERR_TO_DEV_NULL,
                                      nullptr, nullptr, &out, nullptr, &status, &error);
    g_strfreev(environment);
    g_free(self);
    ASSERT_TRUE(spawned) << (error ? error->message : "");
    const std::string output = out ? out : "";
    g_free(out);
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << output;
    // The exit status is not enough: gtest also succeeds when the filter matches nothing. The
    // report line proves that one test ran.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace parlavox_test
