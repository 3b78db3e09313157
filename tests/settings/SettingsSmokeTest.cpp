/*
 * Builds the settings window and prepares it once; finishing without a crash is the check.
 */
#include <gtest/gtest.h>

#include "settings/AppSettings.h"

TEST(SettingsSmoke, Builds) {
    AppSettings settings;
    settings.prepareToShow(0, 0, "", ApiKeyPresence{});
}
