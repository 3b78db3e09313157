#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// What the two panes gain from one piece of a reply. The views point into the splitter's text and stay valid
// until its next feed.
struct ReplyPaneAppend {
    std::string_view output;
    std::string_view addition;
    bool empty() const { return output.empty() && addition.empty(); }
};

// splitReply for a reply that arrives in pieces: while it arrives, the text inside the output section goes to the
// output pane and the text inside the addition section to the explanation pane, as soon as it is certain. Tags
// are never shown: a piece ending in what may be the start of a tag holds that start back, and so does a piece
// ending inside a UTF-8 character. White space at the start and end of a section is held back too, so for
// replies that keep to the format the panes already show the final result. Text outside the sections is shown
// only by finish() (the forgiving rule of splitReply can only be applied to the whole reply).
class StreamingReplySplitter {
public:
    explicit StreamingReplySplitter(const std::string& tagId);

    // Adds the next piece, which may end anywhere (inside a tag or a character).
    ReplyPaneAppend feed(std::string_view piece);

    // The reply so far.
    const std::string& text() const { return whole; }

    // Exactly splitReply(text(), tagId): what the panes hold when the reply is complete.
    std::pair<std::string, std::string> finish() const;

    // (output, addition) of a reply that broke off: what the panes show, or the whole text trimmed as the output
    // when no output section has begun, so nothing that arrived is lost.
    std::pair<std::string, std::string> partial() const;

private:
    enum class Place { Outside, Output, Addition };
    struct Section {
        std::string open;
        std::string close;
        bool opened = false;
        std::size_t shownBegin = 0; // the range of the text shown in its pane
        std::size_t shownEnd = 0;
    };

    Section& current() { return place == Place::Output ? output : addition; }
    bool enterNextSection();
    std::string_view showUpTo(std::size_t limit, bool sectionEnds);
    std::size_t heldTagStart(const std::string& tag) const;

    std::string tagId;
    std::string whole;
    std::size_t scanned = 0; // everything before is shown, hidden or passed over for good
    Place place = Place::Outside;
    Section output;
    Section addition;
};
