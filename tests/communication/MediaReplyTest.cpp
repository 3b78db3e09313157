// Replies with long base64 texts: the texts read back exactly, whether they were swapped or parsed.
#include "communication/MediaReply.h"

#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

// Builds JSON bodies around generated base64 and checks that MediaReply gives back each text, and
// for the first one also where its characters are stored. One helper makes long texts from a
// repeating byte pattern, another rewrites slashes as JSON escapes. The table test covers
// well-formed bodies, and the second test feeds damaged ones that must be reported as not parsed.
std::string longBase64(char first, std::size_t bytes) {
    std::string data(bytes, first);
    for (std::size_t i = 0; i < bytes; ++i) {
        data[i] = static_cast<char>((i * 131 + first) & 0xff);
    }
    return encodedBase64(data);
}

// JSON lets a slash be written with a backslash before it, so "a/b" becomes "a\/b". Parsing
// restores the input, but the raw characters in the body no longer equal it.
std::string escapedSlashes(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    }
    return escaped;
}

TEST(MediaReply, LongTextsReadBackExactly) {
    const std::string a = longBase64('a', 30000);
    const std::string b = longBase64('b', 5000);
    // Without a slash, escapedSlashes would return its input unchanged and the escape case would
    // test nothing new.
    ASSERT_NE(a.find('/'), std::string::npos);
    const std::string words = repeated("no base64 here ", 400);
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> data; // expected texts of member "data" of each element of "items"
        bool inBody;                   // whether the first text is read from the body itself
    };
    // The 5000 bytes of b encode to 6668 characters ending in one "=", so padding is covered too,
    // while the 30000 bytes of a give 40000 with none.
    const std::vector<Case> cases = {
        {"two long texts and a short one",
         R"({"items":[{"data":")" + a + R"("},{"data":"QUJD"},{"data":")" + b + R"("}]})",
         {a, "QUJD", b},
         true},
        {"escaped slashes go through the parser", R"({"items":[{"data":")" + escapedSlashes(a) + R"("}]})", {a}, false},
        {"long text that is not base64", R"({"items":[{"data":")" + words + R"("}]})", {words}, false},
        {"escaped quote before a long text",
         R"({"items":[{"data":"say \"hi\""},{"data":")" + b + R"("}]})",
         {"say \"hi\"", b},
         false},
        {"short text shaped like a stand-in",
         R"({"items":[{"data":"parlavox-1-2-0"},{"data":")" + b + R"("}]})",
         {"parlavox-1-2-0", b},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MediaReply reply(c.body);
        ASSERT_TRUE(reply.parsed());
        JsonArray* items = arrayMember(reply.rootObject(), "items");
        // A missing array counts as length 0, which fails here before the loop can use the null
        // pointer.
        ASSERT_EQ(items != nullptr ? json_array_get_length(items) : 0u, c.data.size());
        for (guint index = 0; index < c.data.size(); ++index) {
            auto text = reply.stringText(objectElement(items, index), "data");
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(std::string(*text), c.data[index]) << index;
        }
        auto first = *reply.stringText(objectElement(items, 0), "data");
        // Compares addresses, not contents: a text read in place points into c.body, which
        // therefore has to outlive the reply.
        const bool inBody = first.data() >= c.body.data() && first.data() < c.body.data() + c.body.size();
        EXPECT_EQ(inBody, c.inBody);
        EXPECT_FALSE(reply.stringText(objectElement(items, 0), "missing").has_value());
    }
}

TEST(MediaReply, BrokenDocumentsStayBroken) {
    const std::string a = longBase64('a', 6000);
    // In order: a trailing comma, a cut inside the text, a cut before the closing brace, and a
    // stray byte after a complete object.
    for (const std::string& body : {R"({"data":")" + a + R"(",})", R"({"data":")" + a, R"({"data":")" + a + "\"",
                                    std::string("{\"data\":\"") + a + "\"}\xff"}) {
        // The bodies differ only at their ends, so the last ten characters are enough to identify
        // a failure.
        EXPECT_FALSE(MediaReply(body).parsed()) << body.substr(body.size() - 10);
    }
}

} // namespace
