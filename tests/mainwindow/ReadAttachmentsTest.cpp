// The attached files as a request sends them: what each file is comes from its bytes, pictures and PDFs go as
// attachments, too large ones are scaled or refused, and the rest goes into the text as before.
#include <gtest/gtest.h>

#include "mainwindow/AttachmentText.h"
#include "support/TestEnvironment.h"
#include "support/TestPdf.h"
#include "support/TestPictures.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace std::string_literals;

// Ten files go through one readAttachments call, several with names that contradict their bytes,
// such as a PNG called shot.txt. The result is checked from three sides: the joined text, the
// media list and the reports. Text and media hold just the accepted files, in the order added,
// while there is one report per file in that same order. The order of the add calls therefore
// fixes the indexes used in the checks below.
TEST(ReadAttachments, EachFileGoesAsItsBytesSayOrIsRefusedWithTheReason) {
    const std::string folder = parlavox_test::makeTempFolder("parlavox-media-");
    std::vector<SelectedFileInfo> files;
    const auto add = [&](const std::string& name, const std::string& content) {
        const std::string path = folder + "/" + name;
        parlavox_test::writeFile(path, content);
        files.push_back({path, name});
        return path;
    };
    const std::string screenshot = parlavox_test::makePicture(40, 30, "png", true);
    const std::string shortPdf = parlavox_test::makePdf(2);
    add("shot.txt", screenshot);
    add("notes.png", "hello\n");
    add("wide.jpg", parlavox_test::makePicture(9000, 10, "png"));
    add("long.pdf", parlavox_test::makePdf(101));
    add("short.pdf", shortPdf);
    // Sparse: 33 MB on paper, one block on disk.
    const std::string big = add("big.pdf", "%PDF-1.7\n");
    std::filesystem::resize_file(big, 33u << 20);
    // The s suffix keeps the NUL bytes. As a plain C string the content would end at the first
    // one, after PK and two more bytes.
    add("data.bin", "PK\x03\x04\0\0binary"s);
    add("huge.webp", "RIFF\x24\0\0\0WEBPVP8 "s + std::string(6u << 20, 'x'));
    add("empty.txt", "");
    add("tail.txt", "end");

    const ReadAttachments read = readAttachments(files);

    // A block is the name, a colon, a blank line and the content, and blocks are joined by a blank
    // line. An empty file therefore leaves four line feeds in a row.
    EXPECT_EQ(read.text, "notes.png:\n\nhello\n\n\nempty.txt:\n\n\n\ntail.txt:\n\nend");
    ASSERT_EQ(read.media.size(), 3u);
    EXPECT_EQ(read.media[0], (Attachment{AttachmentKind::Picture, "shot.txt", "image/png", screenshot}));
    // Scaled and encoded again under its own name.
    EXPECT_EQ(read.media[1].fileName, "wide.jpg");
    EXPECT_EQ(read.media[1].mimeType, "image/jpeg");
    const auto scaled = parlavox_test::decodePicture(read.media[1].bytes);
    // 9000 x 10 shrinks to a width of 2048, and the height follows: 10 * 2048 / 9000 = 2.3, so 2.
    EXPECT_EQ(scaled.width, 2048);
    EXPECT_EQ(scaled.height, 2);
    EXPECT_EQ(read.media[2], (Attachment{AttachmentKind::Pdf, "short.pdf", "application/pdf", shortPdf}));

    const std::vector<std::pair<std::string, std::string>> refusals = {
        {"long.pdf", "attachment_pdf_too_many_pages"},
        {"big.pdf", "attachment_pdf_too_large"},
        {"data.bin", "attachment_not_media_or_text"},
        {"huge.webp", "attachment_picture_unscalable"},
    };
    ASSERT_EQ(read.reports.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].displayName);
        const FileReadReport& report = read.reports[i];
        EXPECT_EQ(report.fullPath, files[i].fullPath);
        std::string key;
        for (const auto& [name, why] : refusals) {
            // The key stays empty when no refusal names the file, which is how accepted files are
            // expected to report.
            key = name == files[i].displayName ? why : key;
        }
        EXPECT_EQ(report.problemKey, key);
        EXPECT_EQ(report.problem.empty(), key.empty()) << report.problem;
    }
    // Index 3 is long.pdf and index 6 is data.bin, counted in the order of the add calls.
    EXPECT_EQ(read.reports[3].problem, "The PDF has more than 100 pages, more than the services take.");
    EXPECT_EQ(read.reports[6].problem, "The file is neither a picture, a PDF nor text.");
    parlavox_test::removeTree(folder);
}
