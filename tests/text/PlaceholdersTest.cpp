/*
 * Checks that numbered slots are filled from a list of values and that other braces stay as they
 * are.
 */
#include "text/Placeholders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Placeholders, EachSlotTakesItsValueOnceInOnePass) {
    struct Case {
        std::string text;
        std::vector<std::string> values;
        std::string expected;
    };
    // Inserted values are not searched again: "{0}" becomes "a{1}" and keeps its braces. The
    // second "{0}" and "{2}", which has no value, stay.
    const Case cases[] = {
        {"{1} and {0}, {0} {2}", {"a{1}", "b"}, "b and a{1}, {0} {2}"},
        {"Add one in {1}.", {"x", "Settings → API keys"}, "Add one in Settings → API keys."},
        {"no slot", {"x"}, "no slot"},
        {"{0}", {""}, ""},
        {"{{0}}", {"v"}, "{v}"},
        {"{x} {10} {", {"v", "w"}, "{x} {10} {"},
        {"ends in {0", {"v"}, "ends in {0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillPlaceholders(c.text, c.values), c.expected) << c.text;
    EXPECT_EQ(replacePlaceholder("{0} and {0}", "x"), "x and {0}");
}

} // namespace
