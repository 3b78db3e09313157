// What an attached file is from its leading bytes, and how many pages a PDF declares.
#include <gtest/gtest.h>

#include "communication/MediaSniffer.h"
#include "communication/PdfPageCount.h"
#include "support/TestPdf.h"

#include <gio/gio.h>

#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Checks file type detection and PDF page counting against tables of small inputs built in memory.
// The sniffing table pairs whole signatures with truncated or similar ones that must give no
// result. The page table mixes generated documents with handwritten fragments, and one of its
// inputs is assembled by compressing an object stream with the helpers here, so its page tree
// cannot be found by searching the plain bytes.
std::string deflate(const std::string& data) {
    GConverter* compressor = G_CONVERTER(g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, -1));
    // Deflate can make very short input longer, so the buffer has 1024 spare bytes. That lets a
    // single convert call take all the input and finish.
    std::string output(data.size() + 1024, '\0');
    gsize read = 0;
    gsize written = 0;
    const auto result = g_converter_convert(compressor, data.data(), data.size(), output.data(), output.size(),
                                            G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
    g_object_unref(compressor);
    // An ASSERT macro would not compile here, because it returns without a value and this function
    // returns a string.
    EXPECT_EQ(result, G_CONVERTER_FINISHED);
    // Drops the unused zero bytes, so the caller's /Length matches the compressed data exactly.
    output.resize(written);
    return output;
}

// A PDF 1.5 file whose catalogue and page tree live in a compressed object stream, found through the
// cross-reference stream's /Root. Its tree says 150 pages while only two page objects are written out.
std::string pdfWithObjectStream() {
    const std::string catalogue = "<< /Type /Catalog /Pages 3 0 R >> ";
    const std::string pages = "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 150 >>";
    // Pairs of object number and offset: object 2 at 0 and object 3 right after the catalogue. The
    // catalogue text is 34 characters with its trailing space, so this becomes "2 0 3 34 ".
    const std::string header = "2 0 3 " + std::to_string(catalogue.size()) + " ";
    const std::string packed = deflate(header + catalogue + pages);
    // /First is where the objects begin in the unpacked data, which is the header's length of 9.
    // The offsets in the header count from there, while /Length is the packed size.
    return "%PDF-1.5\n1 0 obj\n<< /Type /ObjStm /N 2 /First " + std::to_string(header.size()) +
           " /Filter /FlateDecode /Length " + std::to_string(packed.size()) + " >>\nstream\n" + packed +
           "\nendstream\nendobj\n4 0 obj\n<< /Type /Page /Parent 3 0 R >>\nendobj\n"
           "5 0 obj\n<< /Type /Page /Parent 3 0 R >>\nendobj\n"
           "6 0 obj\n<< /Type /XRef /Size 7 /Root 2 0 R /W [1 2 1] >>\nstream\n\nendstream\nendobj\n%%EOF\n";
}

} // namespace

TEST(MediaSniffer, LeadingBytesDecideTheKind) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<SniffedMedia> expected;
    };
    const SniffedMedia png{AttachmentKind::Picture, "image/png"};
    const SniffedMedia jpeg{AttachmentKind::Picture, "image/jpeg"};
    const SniffedMedia gif{AttachmentKind::Picture, "image/gif"};
    const SniffedMedia webp{AttachmentKind::Picture, "image/webp"};
    const SniffedMedia pdf{AttachmentKind::Pdf, "application/pdf"};
    // The s suffix keeps the zero bytes inside a literal. Without it the WebP sample would end
    // after "RIFF" and one size byte. WAV and WebP share their first four bytes and differ only
    // from the ninth on, and the UTF-16 sample starts with 0xFF as JPEG does. The sentence naming
    // PDF has the signature further in, where it must not count.
    const std::vector<Case> cases = {
        {"PNG", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, png},
        {"JPEG (JFIF)", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, jpeg},
        {"JPEG (Exif)", "\xFF\xD8\xFF\xE1\x12\x34"s, jpeg},
        {"GIF 89a", "GIF89a\x01\0\x01\0"s, gif},
        {"GIF 87a", "GIF87a", gif},
        {"WebP", "RIFF\x24\0\0\0WEBPVP8 "s, webp},
        {"PDF", "%PDF-1.7\n", pdf},
        {"empty", "", std::nullopt},
        {"PNG cut short", "\x89PNG\r\n", std::nullopt},
        {"JPEG cut short", "\xFF\xD8", std::nullopt},
        {"RIFF of another form (WAV)", "RIFF\x24\0\0\0WAVEfmt "s, std::nullopt},
        {"RIFF cut short", "RIFF\x24\0\0\0WEB"s, std::nullopt},
        {"PDF cut short", "%PDF", std::nullopt},
        {"text that names a format", "PNG image, see %PDF-1.7", std::nullopt},
        {"UTF-16 text", "\xFF\xFE\x50\0\x4E\0"s, std::nullopt},
        {"ZIP", "PK\x03\x04\x14\0"s, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sniffMedia(c.bytes), c.expected);
    }
}

TEST(PdfPageCount, PageTreeCountOrPageObjects) {
    // The updated variant is appended to these bytes, so the 101-page document is still present in
    // it and an answer of 101 there would mean the older tree was used.
    const std::string hundredAndOne = parlavox_test::makePdf(101);
    // An incremental update that leaves one page: the newest trailer's catalogue wins.
    const std::string updated = hundredAndOne + "1 0 obj\n<< /Type /Catalog /Pages 200 0 R >>\nendobj\n"
                                                "200 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                                                "trailer\n<< /Size 201 /Root 1 0 R /Prev 9 >>\n%%EOF\n";
    struct Case {
        const char* name;
        std::string pdf;
        std::optional<long long> pages;
    };
    // In the compressed case, counting the visible page objects would give 2, so 150 proves the
    // stream was unpacked. The case without a tree writes /Type and /Page once with nothing
    // between them and once with a line break, and both count. Its /Pages object has no /Count and
    // must not be taken for a page, which would make 3. A file with nothing to count yields no
    // value instead of 0.
    const std::vector<Case> cases = {
        {"three pages", parlavox_test::makePdf(3), 3},
        {"101 pages", hundredAndOne, 101},
        {"updated to one page", updated, 1},
        {"tree in a compressed object stream", pdfWithObjectStream(), 150},
        {"no tree: the page objects are counted",
         "%PDF-1.4\n3 0 obj<</Type/Page>>endobj\n4 0 obj\n<< /Type\n/Page /Parent 9 0 R >>\nendobj\n"
         "5 0 obj << /Type /Pages >> endobj\n",
         2},
        {"nothing to count", "%PDF-1.4\n% an empty shell\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(countPdfPages(c.pdf), c.pages);
    }
}
