// The GTK-free pieces behind the main window's requests: attachment text, display names of attached files,
// the result queue and the texts of the chat log.
#include <gtest/gtest.h>

#include "mainwindow/AttachmentText.h"
#include "mainwindow/ChatTexts.h"
#include "mainwindow/SelectedFileNames.h"
#include "mainwindow/WorkerChannel.h"
#include "support/TestEnvironment.h"
#include "text/Placeholders.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using parlavox_test::writeFile;
using namespace std::string_literals;

namespace {

// Feeds the helpers behind the window's requests with tables of inputs and exact expected outputs,
// and runs WorkerChannel with real threads and the main loop. The file tests work on real files in
// a TempFolder, which is created on construction and removed with its content at the end of the
// scope. Its file method writes a file and returns the full path, so a case table can create its
// files while it is being built. The folder has to be declared before such a table and outlive the
// calls that read from it.
class TempFolder {
public:
    TempFolder() : path(parlavox_test::makeTempFolder("parlavox-attach-")) {}
    ~TempFolder() { parlavox_test::removeTree(path); }
    std::string file(const std::string& name, const std::string& content) const {
        const std::string full = path + "/" + name;
        // Lets a name contain folders, as in "real/deep/a.txt".
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        writeFile(full, content);
        return full;
    }
    const std::string path;
};

} // namespace

TEST(AttachmentText, BlocksFollowTheListAndOnlyTheEndIsTrimmed) {
    TempFolder folder;
    // This file is not created, so opening it has to fail.
    const std::string gone = folder.path + "/gone.txt";
    // The last byte is an é in Latin-1 but an incomplete sequence in UTF-8. It has to come out as
    // one replacement character, with the report's flag set.
    const std::string invalid = folder.file("latin1.txt", "caf\xe9");
    struct Case {
        const char* name;
        std::vector<SelectedFileInfo> files;
        std::string text;
        std::vector<FileReadReport> reports;
    };
    // Blocks are joined by a blank line, and only the end of the whole text loses its white space.
    // So w.txt keeps its final \r\n in front of the next block, while the empty e.txt at the end
    // shrinks to "e.txt:". The s suffix on the UTF-16 contents matters because they hold NUL
    // bytes: without it le.txt would be cut off after three bytes.
    const std::vector<Case> cases = {
        {"no files", {}, "", {}},
        {"one file ending in a line feed",
         {{folder.file("a.txt", "abc\n"), "a.txt"}},
         "a.txt:\n\nabc",
         {{folder.path + "/a.txt", ""}}},
        {"bytes kept as they are, blanks inside and in front kept",
         {{folder.file("w.txt", "  x\r\n\ty \r\n"), "w.txt"}, {folder.file("e.txt", ""), "e.txt"}},
         "w.txt:\n\n  x\r\n\ty \r\n\n\ne.txt:",
         {{folder.path + "/w.txt", ""}, {folder.path + "/e.txt", ""}}},
        {"a vanished file in the middle",
         {{folder.file("1.txt", "one"), "1.txt"}, {gone, "gone.txt"}, {folder.file("3.txt", "three"), "3.txt"}},
         "1.txt:\n\none\n\ngone.txt:\n\n[Error: Unable to open file]\n\n3.txt:\n\nthree",
         {{folder.path + "/1.txt", ""},
          {gone, "Unable to open file: No such file or directory"},
          {folder.path + "/3.txt", ""}}},
        {"a vanished file at the end",
         {{gone, "gone.txt"}},
         "gone.txt:\n\n[Error: Unable to open file]",
         {{gone, "Unable to open file: No such file or directory"}}},
        {"a folder",
         {{folder.path, "folder"}},
         "folder:\n\n[Error reading file: Is a directory]",
         {{folder.path, "Is a directory"}}},
        {"not UTF-8: sent with replacement characters",
         {{invalid, "latin1.txt"}},
         "latin1.txt:\n\ncaf\xef\xbf\xbd",
         {{invalid, "", true}}},
        {"binary data",
         {{folder.file("zero.bin", std::string("a\0b", 3)), "zero.bin"}},
         "zero.bin:\n\n[Error reading file: The file holds binary data (NUL bytes), not text.]",
         {{folder.path + "/zero.bin", "The file holds binary data (NUL bytes), not text."}}},
        {"UTF-16 with a byte-order mark, little-endian",
         {{folder.file("le.txt", "\xff\xfe\x5a\x00\x61\x00\x7c\x01\xf3\x00\x42\x01\x07\x01\x20\x00\x3d\xd8\x42\xde"
                                 "\x0d\x00\x0a\x00"s),
           "le.txt"}},
         "le.txt:\n\nZa\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 \xf0\x9f\x99\x82",
         {{folder.path + "/le.txt", ""}}},
        {"UTF-16 with a byte-order mark, big-endian",
         {{folder.file("be.txt", "\xfe\xff\x00\x5a\x00\x61\x01\x7c\x00\xf3\x01\x42\x01\x07\x00\x20\xd8\x3d\xde\x42"
                                 "\x00\x0d\x00\x0a"s),
           "be.txt"}},
         "be.txt:\n\nZa\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 \xf0\x9f\x99\x82",
         {{folder.path + "/be.txt", ""}}},
        {"UTF-16 with half a pair and an odd last byte",
         {{folder.file("half.txt", "\xff\xfe\x3d\xd8\x61\x00\x62"s), "half.txt"}},
         "half.txt:\n\n\xef\xbf\xbd"
         "a\xef\xbf\xbd",
         {{folder.path + "/half.txt", "", true}}},
        {"UTF-16 holding a NUL character",
         {{folder.file("nul16.txt", "\xff\xfe\x61\x00\x00\x00"s), "nul16.txt"}},
         "nul16.txt:\n\n[Error reading file: The file holds binary data (NUL bytes), not text.]",
         {{folder.path + "/nul16.txt", "The file holds binary data (NUL bytes), not text."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AttachmentText attachment = buildAttachmentText(c.files);
        EXPECT_EQ(attachment.text, c.text);
        // A file that cannot be read leaves a bracketed note in the text and the reason in its
        // report, and the files after it are still read.
        EXPECT_EQ(attachment.reports, c.reports);
    }
}

TEST(SelectedFileNames, NamesAreRelativeToTheSharedFolder) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::vector<std::string> names;
    };
    // The names are what remains after the deepest folder common to the paths. For /p/x/a.txt and
    // /p/y/b.txt that folder is /p, which gives x/a.txt and y/b.txt. A single file is named
    // relative to its own folder.
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"one file", {"/p/q/a.txt"}, {"a.txt"}},
        {"a file below another", {"/p/a.txt", "/p/sub/b.txt"}, {"a.txt", "sub/b.txt"}},
        {"sibling folders", {"/p/x/a.txt", "/p/y/b.txt", "/p/y/z/c.txt"}, {"x/a.txt", "y/b.txt", "y/z/c.txt"}},
        {"only the root in common", {"/home/a.txt", "/srv/b.txt"}, {"home/a.txt", "srv/b.txt"}},
        {"relative paths without a common folder", {"a.txt", "b.txt"}, {"a.txt", "b.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        std::vector<std::string> paths;
        for (const SelectedFileInfo& info : buildSelectedFileInfos(c.paths)) {
            paths.push_back(info.fullPath);
            names.push_back(info.displayName);
        }
        // The full paths come back unchanged and in the order given; only the display names are
        // worked out.
        EXPECT_EQ(paths, c.paths);
        EXPECT_EQ(names, c.names);
    }
}

TEST(SelectedFileNames, LinksAreResolvedBeforeNaming) {
    TempFolder folder;
    const std::string real = folder.file("real/deep/a.txt", "a");
    folder.file("other/b.txt", "b");
    // The link makes real/deep/a.txt reachable as other/link/a.txt, so both paths passed below are
    // spelled as lying under "other".
    std::filesystem::create_directory_symlink(folder.path + "/real/deep", folder.path + "/other/link");
    const auto infos = buildSelectedFileInfos({folder.path + "/other/b.txt", folder.path + "/other/link/a.txt"});
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].displayName, "b.txt");
    // The shared folder comes from the paths as spelled, which is "other", while the file is named
    // by its resolved place, so the name climbs out with "..". Had the shared folder been taken
    // from the resolved paths, the first name would be "other/b.txt".
    EXPECT_EQ(infos[1].displayName, "../real/deep/a.txt");
}

TEST(SelectedFileNames, MergingSortsByBytesAndDropsDuplicates) {
    const std::vector<SelectedFileInfo> attached = {{"/p/a.txt", "a.txt"}, {"/p/c.txt", "c.txt"}};
    // Byte order puts "B" (0x42) before "a" (0x61), where a dictionary order would not. Duplicates
    // go whether they repeat an attached file, as a.txt and c.txt do, or occur twice among the new
    // paths, as B.txt does.
    EXPECT_EQ(mergeSelectedPaths(attached, {"/p/c.txt", "/p/B.txt", "/p/a.txt", "/p/B.txt"}),
              (std::vector<std::string>{"/p/B.txt", "/p/a.txt", "/p/c.txt"}));
    EXPECT_EQ(mergeSelectedPaths({}, {}), std::vector<std::string>{});
}

TEST(ChatTexts, TimestampPlaceholderAndValidText) {
    EXPECT_TRUE(std::regex_match(getCurrentTimestamp(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d\d:\d\d)")))
        << getCurrentTimestamp();
    EXPECT_EQ(replacePlaceholder("This text has {0} characters.", "12"), "This text has 12 characters.");
    // One call fills only the first slot, so a text with several needs one call for each.
    EXPECT_EQ(replacePlaceholder("{0} and {0}", "x"), "x and {0}");
    EXPECT_EQ(replacePlaceholder("no slot", "x"), "no slot");
    EXPECT_EQ(makeValidUtf8("Zoë"), "Zoë");
    // The length of 5 carries the string past its NUL, and the literal is split because the b
    // would otherwise be read as another hex digit of \xff. The invalid byte and the NUL each
    // become a replacement character.
    EXPECT_EQ(makeValidUtf8(std::string("a\xff"
                                        "b\0c",
                                        5)),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd"
              "c");
    EXPECT_EQ(fileNameOf("/tmp/out/speech_1.wav"), "speech_1.wav");
    EXPECT_EQ(fileNameOf("speech_1.wav"), "speech_1.wav");
}

TEST(WorkerChannel, RunsMessagesInOrderOnTheMainLoopAndNothingOnceClosed) {
    WorkerChannel channel;
    constexpr int perThread = 200;
    // One list per worker. The posted callbacks do the writing and are expected to run on the main
    // loop, so there is no lock.
    std::vector<std::vector<int>> seen(4);
    const std::thread::id mainThread = std::this_thread::get_id();
    bool offMainLoop = false;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // Each thread gets its own copy of the sender and of t. With t taken by reference, a
        // thread could read the loop's later value.
        workers.emplace_back([&, sender = channel.sender(), t]() {
            for (int i = 0; i < perThread; ++i) {
                // The callback runs after the worker's loop has moved on, so t and i are copied. A
                // return of true says that the message was accepted, not that it has run.
                EXPECT_TRUE(sender.post([&, t, i]() {
                    seen[t].push_back(i);
                    offMainLoop = offMainLoop || std::this_thread::get_id() != mainThread;
                }));
            }
        });
    }
    // The main loop does not run during the joins, so all 800 messages have to queue up without
    // post waiting for one to be handled. A post that blocked on the main loop would hang the test
    // here.
    for (auto& worker : workers) {
        worker.join();
    }
    ASSERT_TRUE(parlavox_test::iterateUntil([&]() {
        return std::all_of(seen.begin(), seen.end(), [](const auto& list) { return list.size() == perThread; });
    }));
    for (const auto& list : seen) {
        // Each worker's messages run in the order it posted them.
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    }
    EXPECT_FALSE(offMainLoop);

    // Posted but not yet run when the channel closes: dropped, like everything posted afterwards.
    bool ran = false;
    const WorkerChannel::Sender sender = channel.sender();
    // Nothing runs the main loop between this post and the close, so the message is certain to be
    // still pending when the channel closes.
    EXPECT_TRUE(sender.post([&ran]() { ran = true; }));
    EXPECT_FALSE(g_cancellable_is_cancelled(sender.cancellable()));
    channel.close();
    EXPECT_TRUE(sender.isClosed());
    // Closing also cancels the sender's cancellable, through which work that is still running can
    // learn that nobody waits for its result.
    EXPECT_TRUE(g_cancellable_is_cancelled(sender.cancellable()));
    EXPECT_FALSE(sender.post([&ran]() { ran = true; }));
    // Gives the main loop time to run a message that was wrongly kept; without it the last check
    // would pass in any case.
    parlavox_test::iterateFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(ran);
}
