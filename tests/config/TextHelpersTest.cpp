/*
 * Checks the small text functions with tables of inputs and expected results, weighted towards
 * edge cases: empty texts, separators at the ends, invalid UTF-8 and numbers out of range. Each
 * function is called on its own and no state passes between cases.
 */
#include <gtest/gtest.h>

#include "config/TextHelpers.h"

#include <climits>
#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

TEST(TextHelpers, SplitTextCutsLikeALineReader) {
    struct Case {
        std::string text;
        Pieces pieces;
    };
    // A separator closes a piece and does not open a new one at the end: "a," gives one piece,
    // ",," gives two empty ones, and an empty text gives none.
    const std::vector<Case> cases = {
        {"", {}},    {"a", {"a"}},     {"a,b", {"a", "b"}}, {"a,", {"a"}}, {",a", {"", "a"}}, {"a,,b", {"a", "", "b"}},
        {",", {""}}, {",,", {"", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitText(c.text, ','), c.pieces) << "text: \"" << c.text << "\"";
    }
}

TEST(TextHelpers, JoinTextsPutsTheSeparatorOnlyBetweenNeighbours) {
    EXPECT_EQ(joinTexts({}, ","), "");
    // No pieces and one empty piece join to the same text, so splitting cannot tell them apart
    // again.
    EXPECT_EQ(joinTexts({""}, ","), "");
    EXPECT_EQ(joinTexts({"a"}, "\n"), "a");
    EXPECT_EQ(joinTexts({"a", "", "b"}, ","), "a,,b");
    EXPECT_EQ(joinTexts({"a", "b"}, " = "), "a = b");
}

TEST(TextHelpers, TrimTextRemovesUnicodeWhiteSpaceAtBothEnds) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {" \t\r\n", ""},
        {"  key  ", "key"},
        {"value\r", "value"},
        {"a b", "a b"},
        {"\u3000\u00a0zh\u2003", "zh"}, // ideographic, no-break and em space
        {" \xe6\xb1\x89\xe8\xaf\xad ", "\xe6\xb1\x89\xe8\xaf\xad"},
        {" \xff broken\xc3 ", "\xff broken\xc3"},    // invalid UTF-8 bytes are kept, not trimmed
        {"x\xe3\x80\x80", "x"},                      // a multi-byte space at the very end
        {"x\xe3\x80", "x\xe3\x80"},                  // a cut-off space is no space
        {"x\x80\x80\x80\x80 ", "x\x80\x80\x80\x80"}, // stray continuation bytes before a space
    };
    for (const auto& [text, trimmed] : cases) {
        EXPECT_EQ(trimText(text), trimmed) << "text: \"" << text << "\"";
    }
}

TEST(TextHelpers, ParsePositionFallsBackToZero) {
    struct Case {
        std::string value;
        int size;
        int position;
    };
    // A position must be a plain number below size: with size 3, "2" is kept and "3" becomes 0.
    // One more than INT_MAX must not wrap round to a negative number. With size 0 the result is
    // still 0, which is no valid index, so a caller has to check for an empty list itself.
    const std::vector<Case> cases = {
        {"2", 3, 2},
        {"0", 3, 0},
        {"3", 3, 0},
        {"", 3, 0},
        {"-1", 3, 0},
        {"abc", 3, 0},
        {"1x", 3, 0},
        {" 1", 3, 0},
        {"1.5", 3, 0},
        {std::to_string(static_cast<long long>(INT_MAX) + 1), INT_MAX, 0},
        {"99999999999999999999", 3, 0},
        {"0", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parsePosition(c.value, c.size), c.position) << "value: \"" << c.value << "\" size " << c.size;
    }
}

} // namespace
