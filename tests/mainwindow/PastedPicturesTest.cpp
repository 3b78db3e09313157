// Pasted pictures as files: each paste gets a name of its own, and a folder that cannot be written says why.
#include "mainwindow/PastedPictures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <regex>

using namespace parlavox_test;

TEST(PastedPictures, EachPasteGetsANameOfItsOwnAndAFolderThatCannotBeMadeSaysWhy) {
    const std::string folder = makeTempFolder("parlavox-pasted-");
    GBytes* png = g_bytes_new_static("\x89PNG\r\n\x1a\nrest", 12);
    const std::string first = writePastedPicture(folder + "/attachments", png);
    const std::string second = writePastedPicture(folder + "/attachments", png);
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::regex_match(first, std::regex(".*/attachments/pasted-[0-9-]+\\.png")));
    EXPECT_EQ(readFile(second), std::string("\x89PNG\r\n\x1a\nrest", 12));

    // A file where the folder should be.
    writeFile(folder + "/blocked", "not a folder");
    try {
        writePastedPicture(folder + "/blocked/attachments", png);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(folder + "/blocked/attachments: "), std::string::npos) << error.what();
    }
    EXPECT_EQ(folderEntries(folder + "/attachments").size(), 2u);
    g_bytes_unref(png);
    removeTree(folder);
}
