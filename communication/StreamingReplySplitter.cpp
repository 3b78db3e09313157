#include "communication/StreamingReplySplitter.h"

#include "communication/ReplySplitter.h"
#include "config/TextHelpers.h"

#include <glib.h>

#include <algorithm>

namespace {

enum class Read { Character, Invalid, Unfinished };

// The character whose first byte is at, when only the bytes before limit have arrived. It is called unfinished
// only while the bytes still to come can complete it, so the verdict never depends on where the reply was cut.
// (g_utf8_get_char_validated calls a NUL byte, or a lead byte followed by one, unfinished, but only when no cut
// falls inside the sequence.)
std::pair<Read, std::size_t> readCharacter(std::string_view text, std::size_t at, std::size_t limit) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return {Read::Character, 1};
    }
    std::size_t length = 0;
    unsigned char low = 0x80; // the range of the second byte, narrower after some leads
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : low;   // no overlong forms
        high = lead == 0xed ? 0x9f : high; // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : low;
        high = lead == 0xf4 ? 0x8f : high; // nothing above U+10FFFF
    } else {
        return {Read::Invalid, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= limit) {
            return {Read::Unfinished, 0};
        }
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xbf)) {
            return {Read::Invalid, 1};
        }
    }
    return {Read::Character, length};
}

} // namespace

StreamingReplySplitter::StreamingReplySplitter(const std::string& tagId) : tagId(tagId) {
    output.open = "<output_" + tagId + ">";
    output.close = "</output_" + tagId + ">";
    addition.open = "<addition_" + tagId + ">";
    addition.close = "</addition_" + tagId + ">";
}

// Looks for the opening tag of a section not yet seen; enters the earliest. Without one, passes over the text
// that can no longer hold the start of a tag.
bool StreamingReplySplitter::enterNextSection() {
    std::size_t found = std::string::npos;
    Section* entered = nullptr;
    for (Section* section : {&output, &addition}) {
        const std::size_t at = section->opened ? std::string::npos : whole.find(section->open, scanned);
        if (at < found) {
            found = at;
            entered = section;
        }
    }
    if (entered == nullptr) {
        const std::size_t keep = std::max(output.open.size(), addition.open.size()) - 1;
        scanned = std::max(scanned, whole.size() > keep ? whole.size() - keep : 0);
        return false;
    }
    scanned = found + entered->open.size();
    entered->opened = true;
    entered->shownBegin = entered->shownEnd = scanned;
    place = entered == &output ? Place::Output : Place::Addition;
    return true;
}

// Where a tag may begin in the text's last bytes (a prefix of it ends the text); the text's end when not.
std::size_t StreamingReplySplitter::heldTagStart(const std::string& tag) const {
    const std::size_t longest = std::min(tag.size() - 1, whole.size() - scanned);
    for (std::size_t length = longest; length > 0; --length) {
        if (whole.compare(whole.size() - length, length, tag, 0, length) == 0) {
            return whole.size() - length;
        }
    }
    return whole.size();
}

// Shows the current section's text up to limit, but not its leading or (possibly) trailing white space, nor a
// character whose bytes have not all arrived. At the section's end (limit is its closing tag) nothing more can
// arrive, so the bytes of a cut character are shown as the invalid bytes they are, as splitReply keeps them.
std::string_view StreamingReplySplitter::showUpTo(std::size_t limit, bool sectionEnds) {
    Section& section = current();
    const bool nothingShown = section.shownEnd == section.shownBegin;
    std::size_t begin = scanned;
    std::size_t end = scanned; // after the last character that is not white space
    for (std::size_t at = scanned; at < limit;) {
        const auto [read, characterLength] = readCharacter(whole, at, limit);
        if (read == Read::Unfinished && !sectionEnds) {
            break; // the rest of the character is still to come
        }
        const bool invalid = read != Read::Character;
        const std::size_t length = invalid ? 1 : characterLength;
        if (invalid || !g_unichar_isspace(g_utf8_get_char(whole.data() + at))) {
            end = at + length;
        } else if (nothingShown && end == begin) {
            begin = end = at + length; // leading white space is never shown
        }
        at += length;
    }
    scanned = end;
    if (end == begin) {
        return {};
    }
    if (nothingShown) {
        section.shownBegin = begin;
    }
    section.shownEnd = end;
    return std::string_view(whole).substr(begin, end - begin);
}

ReplyPaneAppend StreamingReplySplitter::feed(std::string_view piece) {
    whole.append(piece);
    ReplyPaneAppend append;
    for (;;) {
        if (place == Place::Outside) {
            if (!enterNextSection()) {
                break;
            }
            continue;
        }
        const std::string& close = current().close;
        const std::size_t closeAt = whole.find(close, scanned);
        const bool ends = closeAt != std::string::npos;
        std::string_view shown = showUpTo(ends ? closeAt : heldTagStart(close), ends);
        (place == Place::Output ? append.output : append.addition) = shown;
        if (closeAt == std::string::npos) {
            break;
        }
        scanned = closeAt + close.size();
        place = Place::Outside;
    }
    return append;
}

std::pair<std::string, std::string> StreamingReplySplitter::finish() const {
    return splitReply(whole, tagId);
}

std::pair<std::string, std::string> StreamingReplySplitter::partial() const {
    const auto shownText = [this](const Section& section) {
        return whole.substr(section.shownBegin, section.shownEnd - section.shownBegin);
    };
    return {output.opened ? shownText(output) : trimText(whole), shownText(addition)};
}
