#pragma once

#include "mainwindow/SelectedFileInfo.h"

#include <string>
#include <vector>

// How reading one attached file went: problem is empty when its content was inlined; textRepaired says that some
// of it was not UTF-8 and went as replacement characters.
struct FileReadReport {
    std::string fullPath;
    std::string problem;
    bool textRepaired = false;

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
