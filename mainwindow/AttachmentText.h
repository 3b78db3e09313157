#pragma once

#include "communication/Attachment.h"
#include "mainwindow/SelectedFileInfo.h"

#include <string>
#include <vector>

// How reading one attached file went: problem is empty when its content was inlined or it went as a picture or
// PDF; textRepaired says that some of it was not UTF-8 and went as replacement characters. A file refused for what
// it is also names the interface text that says why (problemKey, its English text in problem); problems the system
// reports have no key.
struct FileReadReport {
    std::string fullPath;
    std::string problem;
    bool textRepaired = false;
    std::string problemKey{};

    bool operator==(const FileReadReport&) const = default;
};

// The attached files as one text for a request, and what went wrong with which file.
struct AttachmentText {
    std::string text;
    std::vector<FileReadReport> reports;
};

// Reads every file in list order and joins the blocks "<display name>:\n\n<content>\n\n"; trailing blanks, tabs
// and line breaks of the whole text are dropped. UTF-8 content is taken byte for byte; UTF-16 with a byte-order
// mark is decoded, and other bytes that are not UTF-8 become U+FFFD. A file that cannot be opened or read, or
// holds binary data (NUL bytes), gets an error block instead and the others still follow. Blocks for large files;
// call it off the main loop.
AttachmentText buildAttachmentText(const std::vector<SelectedFileInfo>& files);

// The attached files as a request sends them: text files joined into one text as buildAttachmentText does,
// pictures and PDFs as attachments in list order, and a report for every file.
struct ReadAttachments {
    std::string text;
    std::vector<Attachment> media;
    std::vector<FileReadReport> reports;
};

// Reads every file in list order and tells what each is from its leading bytes, never its name. A PNG, JPEG, WebP
// or GIF picture is sent as it is, unless it is over 8000 px on a side or 5 MB: then it goes scaled to a long edge
// of 2048 px. A PDF is sent unless it is over 32 MB or 100 pages. Anything else goes into the text as
// buildAttachmentText puts it, unless it is not text either. Refused files are left out, each with a report that
// says why. Blocks and decodes pictures; call it off the main loop.
ReadAttachments readAttachments(const std::vector<SelectedFileInfo>& files);
