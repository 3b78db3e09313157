/*
 * Checks that the tests run with XDG_CONFIG_HOME set.
 */
#include <gtest/gtest.h>
#include <glib.h>
TEST(Smoke, PrivateConfig) { EXPECT_NE(g_getenv("XDG_CONFIG_HOME"), nullptr); }
