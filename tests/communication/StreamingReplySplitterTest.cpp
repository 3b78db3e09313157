// The reply splitter fed piece by piece: the panes never show a tag or half a character, and the end result is
// exactly that of the whole reply, wherever the pieces were cut.
#include "communication/StreamingReplySplitter.h"
#include "communication/ReplySplitter.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const std::string id = "Ab3xYz";
const std::string openOut = "<output_" + id + ">";
const std::string closeOut = "</output_" + id + ">";
const std::string openAdd = "<addition_" + id + ">";
const std::string closeAdd = "</addition_" + id + ">";

struct Case {
    const char* name;
    std::string reply;
    std::string shownOutput; // what the output pane has gained once the whole reply arrived
    std::string shownAddition;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"both sections",
         "\n" + openOut + "\nDzień dobry, Zoë 汉语\n" + closeOut + "\n" + openAdd + " Polish greeting.\n" + closeAdd +
             "\n",
         "Dzień dobry, Zoë 汉语", "Polish greeting."},
        {"addition first", openAdd + "first" + closeAdd + openOut + "second" + closeOut, "second", "first"},
        {"no tags", "  Just text — ✓ \n", "", ""},
        {"only an addition", "pre " + openAdd + "why" + closeAdd + " post", "", "why"},
        {"output never closed", openOut + "half answer", "half answer", ""},
        {"blank output", openOut + " \n " + closeOut + openAdd + "a" + closeAdd, "", "a"},
        {"closing tag first", closeOut + "x" + openOut + "tail" + closeOut, "tail", ""},
        {"other identifier", "<output_zzzzzz>no</output_zzzzzz>", "", ""},
        {"addition inside the output", openOut + "a " + openAdd + "b" + closeAdd + " c" + closeOut,
         "a " + openAdd + "b" + closeAdd + " c", ""},
        {"wide white space at the edges", openOut + "\u3000答案\u00a0 x\u3000" + closeOut, "答案\u00a0 x", ""},
        {"text that looks like a tag", openOut + "a < b <out </output_ " + closeOut, "a < b <out </output_", ""},
        {"empty", "", "", ""},
    };
    return all;
}

struct Shown {
    std::string output;
    std::string addition;
};

// Feeds the pieces, checking every append on the way.
Shown feedAll(StreamingReplySplitter& splitter, const std::vector<std::string>& pieces) {
    Shown shown;
    for (const std::string& piece : pieces) {
        ReplyPaneAppend append = splitter.feed(piece);
        EXPECT_TRUE(g_utf8_validate(append.output.data(), static_cast<gssize>(append.output.size()), nullptr));
        EXPECT_TRUE(g_utf8_validate(append.addition.data(), static_cast<gssize>(append.addition.size()), nullptr));
        shown.output.append(append.output);
        shown.addition.append(append.addition);
    }
    return shown;
}

TEST(StreamingReplySplitter, AnyCutShowsOnlySectionTextAndEndsLikeTheWholeReply) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::size_t size = c.reply.size();
        // Every way of cutting the reply into three pieces, including empty ones and cuts inside tags and
        // inside multi-byte characters.
        for (std::size_t first = 0; first <= size; ++first) {
            for (std::size_t second = first; second <= size; ++second) {
                StreamingReplySplitter splitter(id);
                Shown shown = feedAll(splitter, {c.reply.substr(0, first), c.reply.substr(first, second - first),
                                                 c.reply.substr(second)});
                ASSERT_EQ(shown.output, c.shownOutput) << "cut at " << first << ", " << second;
                ASSERT_EQ(shown.addition, c.shownAddition) << "cut at " << first << ", " << second;
                ASSERT_EQ(splitter.finish(), splitReply(c.reply, id)) << "cut at " << first << ", " << second;
            }
        }
    }
}

TEST(StreamingReplySplitter, ByteByByteEndsLikeTheWholeReply) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        StreamingReplySplitter splitter(id);
        std::vector<std::string> bytes;
        for (char byte : c.reply) {
            bytes.emplace_back(1, byte);
        }
        Shown shown = feedAll(splitter, bytes);
        EXPECT_EQ(shown.output, c.shownOutput);
        EXPECT_EQ(shown.addition, c.shownAddition);
        EXPECT_EQ(splitter.finish(), splitReply(c.reply, id));
    }
}

// Bytes that are no character are shown as they are; at a section's end that includes the bytes of a character
// cut short by the closing tag, since nothing more can complete it.
TEST(StreamingReplySplitter, InvalidBytesAreShownAsTheWholeReplyKeepsThem) {
    const std::vector<std::string> replies = {
        openOut + "a\xe2" + closeOut,
        openAdd + "\xf0\x9f" + closeAdd + openOut + "\xff b \xc3" + closeOut,
        openOut + "\xe2\xe2 x \xe2\x9c" + closeOut,
    };
    for (const std::string& reply : replies) {
        const auto [output, addition] = splitReply(reply, id);
        for (std::size_t cut = 0; cut <= reply.size(); ++cut) {
            SCOPED_TRACE(reply + " cut at " + std::to_string(cut));
            StreamingReplySplitter splitter(id);
            std::string shownOutput;
            std::string shownAddition;
            for (const std::string& piece : {reply.substr(0, cut), reply.substr(cut)}) {
                ReplyPaneAppend append = splitter.feed(piece);
                shownOutput.append(append.output);
                shownAddition.append(append.addition);
            }
            EXPECT_EQ(shownOutput, output);
            EXPECT_EQ(shownAddition, addition);
        }
    }
}

// Before the closing tag, a lead byte is held back only while the bytes still to come can make it a character:
// a NUL byte is a character of its own, and a lead byte followed by one is invalid at once, wherever the cut.
TEST(StreamingReplySplitter, InvalidBytesInAnOpenSectionAreShownWhereverTheReplyIsCut) {
    using namespace std::string_literals;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {openOut + "a\xf5\0b c"s, "a\xf5\0b c"s},
        {openOut + "\0\xe2\x9c\0 x"s, "\0\xe2\x9c\0 x"s},
        {openOut + "\xe0\x80 \xed\xa0\x80 \xf4\x90 \xf8 y"s, "\xe0\x80 \xed\xa0\x80 \xf4\x90 \xf8 y"},
    };
    for (const auto& [reply, expected] : cases) {
        for (std::size_t first = 0; first <= reply.size(); ++first) {
            for (std::size_t second = first; second <= reply.size(); ++second) {
                SCOPED_TRACE(reply + " cut at " + std::to_string(first) + ", " + std::to_string(second));
                StreamingReplySplitter splitter(id);
                std::string shown;
                for (const std::string& piece :
                     {reply.substr(0, first), reply.substr(first, second - first), reply.substr(second)}) {
                    shown.append(splitter.feed(piece).output);
                }
                ASSERT_EQ(shown, expected);
                ASSERT_EQ(splitter.partial().first, expected);
            }
        }
    }
}

TEST(StreamingReplySplitter, ABrokenReplyKeepsWhatArrived) {
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> cases = {
        {openOut + "\nHello wor", {"Hello wor", ""}},
        {openOut + "Hello " + closeOut.substr(0, 5), {"Hello", ""}},
        {openOut + "done" + closeOut + "\n" + openAdd + "because ha", {"done", "because ha"}},
        {"  no tags yet, so all of it \n", {"no tags yet, so all of it", ""}},
        {"Zoë " + openAdd + "only why", {"Zoë " + openAdd + "only why", "only why"}},
    };
    for (const auto& [received, expected] : cases) {
        SCOPED_TRACE(received);
        StreamingReplySplitter splitter(id);
        splitter.feed(received);
        EXPECT_EQ(splitter.partial(), expected);
    }
}

} // namespace
