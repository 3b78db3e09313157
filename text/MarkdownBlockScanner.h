#pragma once

#include <cstddef>
#include <string_view>

// Finds, in Markdown that arrives in pieces, where a top-level block starts that nothing after it can change and
// that parses the same on its own: a line at column 0 after an empty line, outside a fenced code block, that does
// not start a list item. Drawing can then start over from there instead of from the beginning. A link reference
// definition can change links anywhere, so once one may have arrived no place is safe any more.
class MarkdownBlockScanner {
public:
    // Reads the complete lines of text from where the last call stopped; text holds what the last call saw.
    void scan(std::string_view text);

    // The start of the last safe block found; 0 when there is none.
    std::size_t lastBlockStart() const { return lastSafe; }
    // Whether a reference definition may have arrived, in the complete lines or in the line still arriving.
    bool referencesPossible() const { return referenceSeen || tailMayDefineReference; }

private:
    void scanLine(std::string_view line, std::size_t at);

    std::size_t scanned = 0;
    std::size_t lastSafe = 0;
    bool previousBlank = false;
    bool inFence = false;
    char fenceChar = 0;
    std::size_t fenceLength = 0;
    bool referenceSeen = false;
    bool tailMayDefineReference = false;
};
