// The reply splitter fed in pieces, against the whole reply split at once: wherever the reply is cut, it ends
// exactly as splitReply, the panes gain the same text as when the reply comes in one piece, never a closing tag,
// never broken UTF-8 of a valid reply, and a reply that keeps to the format shows its final split while it
// arrives. A reply that breaks off keeps what the panes show.
#include "FuzzSupport.h"

#include "communication/ReplySplitter.h"
#include "communication/StreamingReplySplitter.h"
#include "config/TextHelpers.h"

#include <vector>

namespace {

struct Shown {
    std::string output;
    std::string addition;
};

bool isUtf8(std::string_view text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

Shown feedAll(StreamingReplySplitter& splitter, const std::string& reply, const std::vector<std::size_t>& cuts) {
    Shown shown;
    std::size_t at = 0;
    auto feed = [&](std::size_t length) {
        ReplyPaneAppend append = splitter.feed(std::string_view(reply).substr(at, length));
        at += length;
        if (isUtf8(reply)) {
            fuzz::check(isUtf8(append.output) && isUtf8(append.addition), "no piece of a character is shown");
        }
        shown.output.append(append.output);
        shown.addition.append(append.addition);
        // What the panes show is kept when the reply breaks off here.
        auto [output, addition] = splitter.partial();
        fuzz::check(addition == shown.addition, "a break keeps the explanation shown");
        fuzz::check(shown.output.empty() || output == shown.output, "a break keeps the output shown");
    };
    for (std::size_t length : cuts) {
        feed(std::min(length, reply.size() - at));
    }
    feed(reply.size() - at);
    return shown;
}

bool holdsTag(const std::string& text, const std::string& tagId) {
    for (const char* name : {"<output_", "</output_", "<addition_", "</addition_"}) {
        if (text.find(name + tagId + ">") != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const uint8_t mode = input.byte();
    const std::string tagId = input.text();
    // Piece lengths, one byte each (a 1 byte stands for an empty piece).
    std::vector<std::size_t> cuts;
    for (unsigned char length : input.text()) {
        cuts.push_back(length - 1u);
    }
    std::string reply;
    bool keepsFormat = false;
    if (mode & 1) {
        // A reply in the format, its parts from the input: the harness puts the tags in.
        const std::string before = input.text();
        const std::string answer = input.text();
        const std::string between = input.text();
        const std::string why = input.text();
        const std::string after = input.remainder();
        const std::string out = "<output_" + tagId + ">" + answer + "</output_" + tagId + ">";
        const std::string add = "<addition_" + tagId + ">" + why + "</addition_" + tagId + ">";
        reply = before + (mode & 2 ? add + between + out : out + between + add) + after;
        keepsFormat = !holdsTag(answer, tagId) && !holdsTag(why, tagId) && !holdsTag(before + between + after, tagId) &&
                      !trimText(answer).empty() && tagId.find('>') == std::string::npos;
    } else {
        reply = input.remainder();
    }

    StreamingReplySplitter pieces(tagId);
    const Shown shown = feedAll(pieces, reply, cuts);
    const std::pair<std::string, std::string> whole = splitReply(reply, tagId);
    fuzz::check(pieces.text() == reply, "the splitter holds the reply");
    fuzz::check(pieces.finish() == whole, "the end is the whole reply's split");

    StreamingReplySplitter once(tagId);
    const Shown shownOnce = feedAll(once, reply, {});
    fuzz::check(shown.output == shownOnce.output && shown.addition == shownOnce.addition,
                "the panes gain the same text wherever the reply is cut");
    fuzz::check(shown.output.find("</output_" + tagId + ">") == std::string::npos &&
                    shown.addition.find("</addition_" + tagId + ">") == std::string::npos,
                "a closing tag is never shown");
    if (keepsFormat) {
        fuzz::check(shown.output == whole.first, "a reply in the format shows its output as it arrives");
        fuzz::check(shown.addition == whole.second, "a reply in the format shows its explanation as it arrives");
    }
    return 0;
}
