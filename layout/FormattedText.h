#pragma once

#include "text/MarkdownBlockScanner.h"
#include "text/MarkdownDocument.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AppTexts;
class CodeBlockView;

// Draws one answer, whose raw Markdown stays the truth, into a text view: formatted (text tags for each run, a
// code block view or a rule where the document has an object mark) or plain (the raw text as it is). It owns the
// stretch of the buffer from where the buffer ended when it was made, so a view may hold other text before it.
//
// Streaming: append() takes each piece as it arrives (a piece may end inside a character or inside a code fence)
// and redraws only from the last top-level block that may still change; finish() ends the answer. The view then
// equals what setText() draws for the whole answer at once.
class FormattedText {
public:
    // The view's owner (AnswerView) follows clicks on links and scrolling once for all the answers in it.
    FormattedText(Gtk::TextView& view, const AppTexts& texts, int languagePosition);
    ~FormattedText();
    FormattedText(const FormattedText&) = delete;
    FormattedText& operator=(const FormattedText&) = delete;

    void setText(const std::string& raw);
    void append(const std::string& piece);
    void finish();
    void clear();
    const std::string& rawText() const { return raw; }
    // Where the answer starts in the buffer, in characters.
    int startOffset() const { return buffer->get_iter_at_mark(startMark).get_offset(); }

    // Off draws the raw text; switching redraws what there is.
    void setFormatted(bool on);
    bool formatted() const { return formatting; }
    void setLanguage(int languagePosition);

    // Follows the link at the place, when it is one with an http or https address; other schemes are never
    // opened. Says whether a link was opened. Clicks on the view come here.
    bool followLinkAt(const Gtk::TextIter& place);
    // Where links go; the desktop's launcher unless a caller says otherwise.
    void setLinkOpener(std::function<void(const std::string& url)> opener);

    // What the object mark at this buffer offset stands for when text is copied: a code block's code, a rule's
    // line; nullopt when no object of this answer is there.
    std::optional<std::string> objectTextAt(int offset) const;
    // Where the answer ends in the buffer, in characters.
    int endOffset() const { return buffer->get_iter_at_mark(endMark).get_offset(); }
    // Makes the first code block between the offsets that is still a placeholder; whether there was one.
    bool showObjectsBetween(int first, int last);
    // Called when code blocks may have come into sight; until the owner asks (showObjectsBetween), or codeBlock()
    // is asked for, they stay placeholders.
    void setSightRequest(std::function<void()> request) { sightRequest = std::move(request); }
    // The buffer offsets from half a page above the view's sight to half a page below it.
    static std::pair<int, int> offsetsNearSight(Gtk::TextView& view);

    std::size_t codeBlockCount() const;
    CodeBlockView& codeBlock(std::size_t index);

private:
    // A rule, or a code block. A code block out of sight is a placeholder character with the block's height
    // below it: GTK lays out and allocates every anchored widget of a view on each frame, and an answer may have
    // hundreds of blocks. It becomes an anchor with its block once it comes into sight.
    struct Placed {
        MarkdownKind kind;
        Gtk::Widget* widget; // owned by the view through its anchor; null while a placeholder
        int indent;
        Glib::RefPtr<Gtk::TextChildAnchor> anchor;
        std::size_t run;  // in shownRuns
        std::size_t code; // in codeBlocks, for a code block
    };

    Gtk::TextIter startIter();
    Gtk::TextIter endIter();
    std::size_t parseEnd(bool all) const;
    void redraw();
    bool drawsPlain() const;
    void drawPlain(std::size_t upTo);
    void drawFormatted(bool all);
    void addAsItComes(std::string_view text);
    void replaceTail(const MarkdownDocument& tail);
    void insertTail(std::size_t fromByte, std::size_t fromChar, std::size_t fromRun);
    void applyRun(const MarkdownRun& run, std::size_t fromChar);
    Gtk::Widget* makeObject(const MarkdownRun& run);
    void resetShown();
    void createTags();
    void fitObjects();
    // The view measures an anchored widget only when the anchor's line is laid out again.
    void relayout(const Gtk::TextIter& at);
    void askForSightCheck();
    void materialize(Placed& placed);
    // The tag that leaves a code block's height of room under its placeholder.
    Glib::RefPtr<Gtk::TextTag> roomFor(const std::string& code);
    void setRoom(const Gtk::TextIter& at, const std::string& code);
    void followTheme();
    bool prefersDark() const;

    Gtk::TextView& view;
    Glib::RefPtr<Gtk::TextBuffer> buffer;
    Glib::RefPtr<Gtk::TextMark> startMark; // left gravity: text inserted before the answer stays before it
    Glib::RefPtr<Gtk::TextMark> endMark;   // left gravity too: moved by hand after each insert
    const AppTexts& texts;
    int languagePosition;
    bool formatting = true;
    std::function<void()> sightRequest;
    bool finished = false;
    std::function<void(const std::string&)> openLink;

    std::string raw;
    bool shownPlain = false;      // how the view shows it now
    std::size_t drawnRaw = 0;     // plain: raw bytes drawn so far
    std::size_t drawnTo = 0;      // formatted: raw bytes the view shows, the last of them maybe as they are
    std::size_t unsettledCut = 0; // a block start where the blocks before it did not settle
    MarkdownBlockScanner scanner;
    std::size_t stableRaw = 0; // raw offset where the part that may still change begins
    // What the buffer shows, as one document: the settled part ends at tailByte/tailChar/tailRun.
    std::string shownText;
    std::size_t shownChars = 0;
    std::vector<MarkdownRun> shownRuns;
    std::size_t tailByte = 0;
    std::size_t tailChar = 0;
    std::size_t tailRun = 0;
    std::vector<Placed> objects;            // one per object run, in order
    std::vector<CodeBlockView*> codeBlocks; // null while out of sight

    sigc::connection adjustmentWatch;
    sigc::connection adjustmentChange;
    sigc::connection darkWatch;
    sigc::connection themeWatch;
    std::vector<sigc::connection> builtWatches; // safe to end after their blocks are gone
};
