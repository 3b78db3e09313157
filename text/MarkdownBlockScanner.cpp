#include "text/MarkdownBlockScanner.h"

namespace {

bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// A bullet or an ordered item's number followed by a blank or the end of the line.
bool startsListItem(std::string_view line) {
    std::size_t at = 0;
    if (line[0] == '-' || line[0] == '+' || line[0] == '*') {
        at = 1;
    } else {
        while (at < line.size() && at < 10 && line[at] >= '0' && line[at] <= '9') {
            ++at;
        }
        if (at == 0 || at == line.size() || (line[at] != '.' && line[at] != ')')) {
            return false;
        }
        ++at;
    }
    return at == line.size() || line[at] == ' ' || line[at] == '\t' || line[at] == '\r';
}

// A definition's label may run over several lines, but its "]:" stays on one: a line that has it may define one.
bool mayDefineReference(std::string_view line) {
    return line.find("]:") != std::string_view::npos;
}

// The fence character and length of a fence line indented by at most three blanks, or 0.
std::size_t fenceRun(std::string_view line, char& character) {
    std::size_t at = 0;
    while (at < line.size() && at < 3 && line[at] == ' ') {
        ++at;
    }
    if (at == line.size() || (line[at] != '`' && line[at] != '~')) {
        return 0;
    }
    character = line[at];
    std::size_t length = 0;
    while (at + length < line.size() && line[at + length] == character) {
        ++length;
    }
    if (length < 3 || (character == '`' && line.find('`', at + length) != std::string_view::npos)) {
        return 0; // a back-tick fence's info string holds no back-tick
    }
    return length;
}

} // namespace

void MarkdownBlockScanner::scan(std::string_view text) {
    tailMayDefineReference = false;
    while (scanned < text.size()) {
        const std::size_t end = text.find('\n', scanned);
        if (end == std::string_view::npos) {
            // The line is not complete yet, but what it holds already may define a reference.
            tailMayDefineReference = !inFence && mayDefineReference(text.substr(scanned));
            return;
        }
        scanLine(text.substr(scanned, end - scanned), scanned);
        scanned = end + 1;
    }
}

void MarkdownBlockScanner::scanLine(std::string_view line, std::size_t at) {
    const bool blank = isBlank(line);
    char character = 0;
    const std::size_t fence = blank ? 0 : fenceRun(line, character);
    if (inFence) {
        if (fence >= fenceLength && character == fenceChar &&
            isBlank(line.substr(line.find_first_not_of(" ") + fence))) {
            inFence = false;
        }
        previousBlank = false;
        return;
    }
    if (!blank && previousBlank && line[0] != ' ' && line[0] != '\t' && !startsListItem(line)) {
        lastSafe = at;
    }
    if (!blank && mayDefineReference(line)) {
        referenceSeen = true;
    }
    if (fence > 0) {
        inFence = true;
        fenceChar = character;
        fenceLength = fence;
    }
    previousBlank = blank;
}
