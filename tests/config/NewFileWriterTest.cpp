// The one writer of new files (pictures, speech, WAV copies): a file appears under its name only when
// complete, a name taken by another file is kept, and a folder that takes no file is a plain failure.
#include "config/NewFileWriter.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

using NewFiles = TempFolderTest;

TEST_F(NewFiles, TakenNamesAreNeverReplaced) {
    writeFile(folder + "/a.png", "first");
    writeFile(folder + "/b.png", "second");
    std::vector<std::string> offers = {folder + "/b.png", folder + "/c.png"};
    NewFileWriter file;
    ASSERT_TRUE(file.open(folder + "/a.png"));
    ASSERT_TRUE(file.write("third", 5));
    const std::string path = file.commit([&] {
        std::string next = offers.front();
        offers.erase(offers.begin());
        return next;
    });
    EXPECT_EQ(path, folder + "/c.png");
    EXPECT_EQ(readFile(folder + "/a.png"), "first");
    EXPECT_EQ(readFile(folder + "/b.png"), "second");
    EXPECT_EQ(readFile(folder + "/c.png"), "third");
    EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
}

TEST_F(NewFiles, UnfinishedFilesLeaveNothingBehind) {
    {
        NewFileWriter abandoned;
        ASSERT_TRUE(abandoned.open(folder + "/x.pcm"));
        ASSERT_TRUE(abandoned.write("partial", 7));
    }
    writeFile(folder + "/y.pcm", "kept");
    NewFileWriter unnamed;
    ASSERT_TRUE(unnamed.open(folder + "/y.pcm"));
    ASSERT_TRUE(unnamed.write("new", 3));
    EXPECT_EQ(unnamed.commit([]() -> std::string { throw std::runtime_error("Failed to create directory: x"); }), "");
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"y.pcm"});
    EXPECT_EQ(readFile(folder + "/y.pcm"), "kept");
}

TEST_F(NewFiles, FoldersThatTakeNoFileFailAtOpenAndLeaveNothing) {
    writeFile(folder + "/occupied", "a file, not a folder");
    // /proc/self takes no new file, not even for root.
    for (const std::string& path :
         {folder + "/missing/z.pcm", folder + "/occupied/z.pcm", std::string("/proc/self/z.pcm")}) {
        SCOPED_TRACE(path);
        NewFileWriter file;
        EXPECT_FALSE(file.open(path));
        EXPECT_FALSE(file.write("bytes", 5));
        EXPECT_EQ(file.commit([] { return std::string(); }), "");
        EXPECT_FALSE(file.commitReplacing());
    }
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"occupied"});
}

TEST_F(NewFiles, ReplacingCommitTakesTheNameOfAFileButNeverOfAFolder) {
    writeFile(folder + "/cache.wav", "an incomplete copy");
    NewFileWriter file;
    ASSERT_TRUE(file.open(folder + "/cache.wav"));
    ASSERT_TRUE(file.write("size=?;samples", 14));
    // A header whose sizes are known only at the end is put in last.
    ASSERT_TRUE(file.writeAt(0, "size=8", 6));
    ASSERT_TRUE(file.commitReplacing());
    EXPECT_EQ(readFile(folder + "/cache.wav"), "size=8;samples");

    std::filesystem::create_directory(folder + "/a-folder.wav");
    NewFileWriter intoFolder;
    ASSERT_TRUE(intoFolder.open(folder + "/a-folder.wav"));
    ASSERT_TRUE(intoFolder.write("bytes", 5));
    EXPECT_FALSE(intoFolder.commitReplacing());
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/a-folder.wav"));
    EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"a-folder.wav", "cache.wav"}));
}

} // namespace
