// Decoding base64 into new files: strict validation and chunked decoding (the writer itself: tests/config).
#include "communication/Base64File.h"
#include "config/NewFileWriter.h"
#include "support/TempFolderTest.h"

#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

// Tests base64 handling in two steps: a table of texts checks which input isValidBase64 accepts,
// then random bytes are encoded, decoded into a file and read back for comparison. The fixture's
// helper joins opening, decoding, committing and reading, with the value returned by commit used
// as the path to read. Its EXPECT checks do not stop it, so after a failed step the caller's
// comparison still runs.
class NewFiles : public TempFolderTest {
protected:
    std::string written(const std::string& base64, const std::string& name) {
        NewFileWriter file;
        EXPECT_TRUE(file.open(folder + "/" + name));
        EXPECT_TRUE(decodeBase64Into(file, base64));
        return readFile(file.commit([] { return std::string(); }));
    }
};

TEST(Base64Text, OnlyStandardWellPaddedTextIsValid) {
    // Line breaks may stand between groups or at the end, while a space is refused. The NUL case
    // passes its length, 4, because the literal alone would end at "QU".
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},           {"QUJD", true},         {"QUI=", true},
        {"QQ==", true},       {"+/9a", true},         {"QUJD\r\nRA==", true},
        {"QUJDRA==\n", true}, {"Q", false},           {"QQ", false},
        {"QQ=", false},       {"Q===", false},        {"====", false},
        {"QUJD====", false},  {"QQ==QUJD", false},    {"QU=D", false},
        {"=QUJ", false},      {"QU*D", false},        {"QU D", false},
        {"QU-_", false},      {"QUJ\xC3\xA4", false}, {std::string("QU\0D", 4), false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(isValidBase64(text), valid) << '"' << text << '"';
    }
}

TEST_F(NewFiles, DecodesAcrossChunkBoundariesAndLineBreaks) {
    std::mt19937 random(7);
    // Sizes 1, 2 and 3 give two, one and no padding characters. 786432 bytes encode to exactly
    // 1048576 characters, and one byte more adds a padded group of four.
    for (std::size_t size : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(786432), std::size_t(786433),
                             std::size_t(3 * 1048576 + 2)}) {
        std::string bytes(size, '\0');
        for (auto& byte : bytes) {
            byte = static_cast<char>(random() & 0xff);
        }
        std::string base64 = encodedBase64(bytes);
        ASSERT_TRUE(isValidBase64(base64));
        EXPECT_EQ(written(base64, "plain.bin"), bytes) << size;

        std::string wrapped;
        // Each full line takes 78 characters with its break, not a multiple of 4, so groups drift
        // against fixed offsets in the text.
        for (std::size_t at = 0; at < base64.size(); at += 76) {
            wrapped += base64.substr(at, 76) + "\r\n";
        }
        ASSERT_TRUE(isValidBase64(wrapped));
        EXPECT_EQ(written(wrapped, "wrapped.bin"), bytes) << size;
        // The next size reuses both file names, so it needs an empty folder.
        removeTree(folder);
        folder = makeTempFolder("parlavox-newfile-");
    }
}

} // namespace
