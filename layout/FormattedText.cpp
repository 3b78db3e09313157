/*
 * Draws a Markdown answer into the stretch of a text buffer between two marks, also while it is
 * still arriving in pieces. drawFormatted parses the part of raw that has not settled, replaceTail
 * compares the result with shownText and shownRuns and erases from the first difference, and
 * insertTail writes the new end with its tags. Character positions in shownRuns, counted from the
 * start mark, must equal buffer positions, so an object takes exactly one character. Code blocks
 * begin as placeholders and become widgets through showObjectsBetween or codeBlock. Plain mode
 * tracks only drawnRaw.
 */
#include "layout/FormattedText.h"

#include "layout/CodeBlockView.h"
#include "text/AppTexts.h"

#include <gtkmm/separator.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>

namespace {

// createTags makes one indent tag for each depth from 0 to this one; insertTail caps the depth
// here, because a deeper one would name a tag that does not exist.
constexpr int deepestIndent = 8;
// A part still changing beyond this is not drawn again for every piece (that would grow with the square of its
// length): what comes is shown as it is until the part settles or the answer ends.
constexpr std::size_t longestRedrawnPart = 256 * 1024;
// No model writes an answer this long; drawing it formatted would hold the window for seconds, so it is shown as
// it is.
constexpr std::size_t longestFormatted = 4u << 20;
constexpr int indentStep = 24;
// Stands between the settled part and the changing part. It is plain ASCII, so its size serves as
// a count of bytes and of characters alike.
const std::string blockGap = "\n\n";

// Counts the bytes that do not continue a UTF-8 character: "é" is two bytes, C3 A9, and counts as
// 1. Buffer offsets are in characters while the texts here are cut by bytes, so both counts are
// carried along.
std::size_t countCharacters(const char* begin, const char* end) {
    std::size_t count = 0;
    for (const char* at = begin; at < end; ++at) {
        count += (static_cast<unsigned char>(*at) & 0xC0) != 0x80;
    }
    return count;
}

// These runs have an entry in objects, in the same order as the runs; replaceTail relies on that
// when it counts how many entries to keep.
bool isObject(MarkdownKind kind) {
    return kind == MarkdownKind::CodeBlock || kind == MarkdownKind::Rule;
}

bool isContainer(MarkdownKind kind) {
    return kind == MarkdownKind::ListItem || kind == MarkdownKind::BlockQuote;
}

// The one test for both looks and clicks: applyRun styles a link by it and followLinkAt opens by
// it, so what looks like a link and what opens stay the same set.
bool opensInBrowser(const std::string& url) {
    const char* scheme = g_uri_peek_scheme(url.c_str());
    // The scheme comes back in lower case and interned: nothing to free.
    return scheme != nullptr && (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0);
}

// Leaves out code on purpose: a block whose code grew still counts as the same run, which lets
// replaceTail update its view in place instead of erasing it.
bool sameButCode(const MarkdownRun& a, const MarkdownRun& b) {
    return a.kind == b.kind && a.begin == b.begin && a.end == b.end && a.beginChar == b.beginChar &&
           a.endChar == b.endChar && a.level == b.level && a.align == b.align && a.header == b.header &&
           a.url == b.url && a.language == b.language;
}

// The bytes at the end of text that begin a character still to be completed by the next piece.
std::size_t unfinishedTail(const std::string& text) {
    // Looks back for the last byte that starts a character and compares the length it announces
    // with the bytes present. Ending in E2 82, the lead byte is found at back 2 and announces 3,
    // so 2 bytes are held back; with E2 82 AC all 3 are there and the result is 0. Three
    // continuation bytes in a row also give 0.
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, size); ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

std::string makeValid(std::string_view text) {
    if (g_utf8_validate_len(text.data(), text.size(), nullptr)) {
        return std::string(text);
    }
    // Bytes that are not UTF-8 become replacement characters, since a text buffer takes only valid
    // UTF-8. The returned string copies the result before g_autofree frees it.
    g_autofree gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    return valid;
}

} // namespace

FormattedText::FormattedText(Gtk::TextView& view, const AppTexts& texts, int languagePosition)
    : view(view), buffer(view.get_buffer()), texts(texts), languagePosition(languagePosition) {
    // Both marks have left gravity, so text inserted at the end mark lands behind it and outside
    // the answer. Each insertion of the answer's own text must therefore move endMark on
    // afterwards.
    startMark = buffer->create_mark(buffer->end(), true);
    endMark = buffer->create_mark(buffer->end(), true);
    createTags();
    openLink = [this](const std::string& url) {
        // A view that is not in a window yet has no window as its root; the link then opens
        // without a parent.
        auto* window = dynamic_cast<Gtk::Window*>(this->view.get_root());
        gtk_show_uri(window != nullptr ? window->gobj() : nullptr, url.c_str(), GDK_CURRENT_TIME);
    };
    // The view can be given another horizontal adjustment, so the old one is let go and the new
    // one watched; otherwise the widths of objects would follow an adjustment no longer in use.
    const auto watchAdjustment = [this] {
        adjustmentChange.disconnect();
        if (auto adjustment = this->view.get_hadjustment()) {
            adjustmentChange = adjustment->signal_changed().connect(sigc::mem_fun(*this, &FormattedText::fitObjects));
        }
        fitObjects();
    };
    adjustmentWatch = view.property_hadjustment().signal_changed().connect(watchAdjustment);
    watchAdjustment();
    if (auto settings = Gtk::Settings::get_default()) {
        darkWatch = settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(
            sigc::mem_fun(*this, &FormattedText::followTheme));
        themeWatch = settings->property_gtk_theme_name().signal_changed().connect(
            sigc::mem_fun(*this, &FormattedText::followTheme));
    }
}

// The slots call into this object, while the view, the settings and the code blocks can live on
// after it. The drawn text stays in the buffer; only the marks go.
FormattedText::~FormattedText() {
    adjustmentWatch.disconnect();
    adjustmentChange.disconnect();
    darkWatch.disconnect();
    themeWatch.disconnect();
    for (auto& watch : builtWatches) {
        watch.disconnect();
    }
    buffer->delete_mark(startMark);
    buffer->delete_mark(endMark);
}

Gtk::TextIter FormattedText::startIter() {
    return buffer->get_iter_at_mark(startMark);
}

Gtk::TextIter FormattedText::endIter() {
    return buffer->get_iter_at_mark(endMark);
}

// The answer can change from formatted to plain merely by growing past longestFormatted, so
// callers compare this with shownPlain before they add to what is drawn.
bool FormattedText::drawsPlain() const {
    return !formatting || raw.size() > longestFormatted;
}

// clear() comes first because it empties raw and resets finished, which are set for the new text
// right after.
void FormattedText::setText(const std::string& text) {
    clear();
    raw = text;
    finished = true;
    shownPlain = drawsPlain();
    if (shownPlain) {
        drawPlain(raw.size());
        return;
    }
    // Drawn whole in one pass; a later append() starts over from the beginning.
    replaceTail(MarkdownDocument::parse(raw));
}

void FormattedText::append(const std::string& piece) {
    raw += piece;
    finished = false;
    if (drawsPlain() != shownPlain) {
        redraw();
    } else if (shownPlain) {
        // A character cut off at the end of the piece waits in raw until its remaining bytes
        // arrive.
        drawPlain(parseEnd(false));
    } else {
        drawFormatted(false);
    }
}

void FormattedText::finish() {
    finished = true;
    if (drawsPlain() != shownPlain) {
        redraw();
        return;
    }
    if (shownPlain) {
        // No more bytes will come, so an incomplete character at the end is drawn too, as
        // makeValid repairs it.
        drawPlain(raw.size());
        return;
    }
    drawFormatted(true);
    // What was drawn block by block must be what the whole text gives; where it is not (a case the block finder
    // missed), the view is redrawn from the first difference.
    MarkdownDocument whole = MarkdownDocument::parse(raw);
    if (whole.text() != shownText || whole.runs() != shownRuns) {
        // With the tail positions at 0 the whole answer counts as changing, so replaceTail
        // compares it from its first byte and still keeps the part that agrees.
        tailByte = tailChar = tailRun = 0;
        stableRaw = 0;
        replaceTail(whole);
    }
}

// Leaves formatting and shownPlain as they are; if the old answer was plain only for its length,
// the next append() sees the mismatch and redraws.
void FormattedText::clear() {
    auto from = startIter();
    auto to = endIter();
    buffer->erase(from, to);
    raw.clear();
    finished = false;
    resetShown();
}

// Both callers have erased the text first. The object lists must be emptied with it, or they would
// point at widgets whose anchors are gone.
void FormattedText::resetShown() {
    drawnRaw = 0;
    drawnTo = 0;
    unsettledCut = 0;
    scanner = MarkdownBlockScanner();
    stableRaw = 0;
    shownText.clear();
    shownChars = 0;
    shownRuns.clear();
    tailByte = tailChar = tailRun = 0;
    objects.clear();
    codeBlocks.clear();
}

void FormattedText::setFormatted(bool on) {
    if (on == formatting) {
        return;
    }
    formatting = on;
    redraw();
}

// Starts again from raw, which is kept, so switching the formatting loses nothing. An answer still
// streaming goes through drawFormatted to set up the settled part again.
void FormattedText::redraw() {
    auto from = startIter();
    auto to = endIter();
    buffer->erase(from, to);
    resetShown();
    shownPlain = drawsPlain();
    if (shownPlain) {
        drawPlain(parseEnd(finished));
    } else if (finished) {
        replaceTail(MarkdownDocument::parse(raw));
    } else {
        drawFormatted(false);
    }
}

void FormattedText::setLanguage(int position) {
    languagePosition = position;
    for (CodeBlockView* block : codeBlocks) {
        // A null entry is a block not made yet; materialize() gives it the current
        // languagePosition.
        if (block != nullptr) {
            block->setTexts(texts, languagePosition);
        }
    }
}

std::size_t FormattedText::parseEnd(bool all) const {
    return all ? raw.size() : raw.size() - unfinishedTail(raw);
}

void FormattedText::drawPlain(std::size_t upTo) {
    // Happens when a piece brought only the first bytes of a character, so there is nothing whole
    // to add.
    if (upTo <= drawnRaw) {
        return;
    }
    const std::string piece = makeValid(std::string_view(raw).substr(drawnRaw, upTo - drawnRaw));
    // The repaired piece may be longer than its source, so progress is counted in bytes of raw and
    // not in what was inserted.
    auto at = buffer->insert(endIter(), piece);
    buffer->move_mark(endMark, at);
    drawnRaw = upTo;
}

void FormattedText::addAsItComes(std::string_view text) {
    // After what is drawn, as it is; the next drawing of the part replaces it.
    if (text.size() > drawnTo) {
        // Neither shownText nor shownRuns learns of this text. That holds together because
        // replaceTail erases up to the end mark, which takes these characters away before the part
        // is drawn properly.
        auto at = buffer->insert(endIter(), makeValid(text.substr(drawnTo)));
        buffer->move_mark(endMark, at);
        drawnTo = text.size();
    }
}

void FormattedText::drawFormatted(bool all) {
    const std::size_t end = parseEnd(all);
    // A view into raw: it is valid only as long as raw is not changed during this call.
    const std::string_view text(raw.data(), end);
    scanner.scan(text);
    if (scanner.referencesPossible()) {
        // A reference definition may change any link before it: the whole answer is one changing part.
        if (!all && end > longestRedrawnPart) {
            addAsItComes(text);
            return;
        }
        drawnTo = end;
        // Gives up what had settled, as links in it may now resolve differently; replaceTail still
        // redraws only from the first difference.
        stableRaw = tailByte = tailChar = tailRun = 0;
        replaceTail(MarkdownDocument::parse(text));
        return;
    }
    const std::size_t cut = scanner.lastBlockStart();
    // Puts off parsing when there is no new place to cut, or when the only one has already failed.
    // With stableRaw 1000 and end 300000 the part is 299000 bytes, over the limit of 262144, so it
    // waits for a new cut. The last call, with all set, is never put off.
    if (!all && end - stableRaw > longestRedrawnPart && (cut <= stableRaw || cut == unsettledCut)) {
        // A long part that cannot settle yet.
        addAsItComes(text);
        return;
    }
    drawnTo = end;
    const std::string_view changing = text.substr(stableRaw);
    if (cut > stableRaw && cut < end) {
        // The blocks before the cut settle when they draw the same on their own as in their context.
        const MarkdownDocument settled = MarkdownDocument::parse(text.substr(stableRaw, cut - stableRaw));
        // Joining the two separately parsed halves must give exactly what parsing them together
        // gives. Where it does not, the text after the cut still affects the blocks before it, and
        // settling them would fix a wrong drawing.
        MarkdownDocument joined = settled;
        joined.append(MarkdownDocument::parse(text.substr(cut)));
        const MarkdownDocument whole = MarkdownDocument::parse(changing);
        if (joined == whole) {
            replaceTail(joined);
            if (!settled.empty()) {
                // Moves the tail past the settled blocks, after replaceTail has used the old
                // positions. The gap is counted just as replaceTail inserts it: a first part of 40
                // bytes gives tailByte 40, a next one of 25 gives 40 + 2 + 25 = 67. An empty
                // settled part draws nothing and so adds no gap.
                const std::size_t gap = tailByte > 0 ? blockGap.size() : 0;
                tailByte += gap + settled.text().size();
                tailChar += gap + settled.characterCount();
                tailRun += settled.runs().size();
            }
            stableRaw = cut;
        } else {
            // Remembered so that a long part is not parsed again for the same cut with every
            // piece.
            unsettledCut = cut;
            replaceTail(whole);
        }
        return;
    }
    replaceTail(MarkdownDocument::parse(changing));
}

// Draws the changing part anew from where it first differs from what the view shows: a streamed answer mostly
// grows at its end, so mostly only the end is redrawn. A code block that only grew keeps its view.
void FormattedText::replaceTail(const MarkdownDocument& tail) {
    const bool gap = tailByte > 0 && !tail.empty();
    std::string next = gap ? blockGap + tail.text() : tail.text();
    // Runs of the tail count from its own start, but those in shownRuns count from the answer's.
    // With tailByte 40 and a gap, a run beginning at 0 moves to 42.
    const std::size_t shiftBytes = tailByte + (gap ? blockGap.size() : 0);
    const std::size_t shiftChars = tailChar + (gap ? blockGap.size() : 0);
    std::vector<MarkdownRun> runs = tail.runs();
    for (MarkdownRun& run : runs) {
        run.begin += shiftBytes;
        run.end += shiftBytes;
        run.beginChar += shiftChars;
        run.endChar += shiftChars;
    }

    const std::string_view old = std::string_view(shownText).substr(tailByte);
    const std::size_t common = std::min(old.size(), next.size());
    // The number of leading bytes the shown tail and the new one share. The steps below can only
    // lower it.
    std::size_t same =
        std::mismatch(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(common), next.begin()).first - old.begin();
    std::size_t firstDifferent = 0;
    while (tailRun + firstDifferent < shownRuns.size() && firstDifferent < runs.size() &&
           sameButCode(shownRuns[tailRun + firstDifferent], runs[firstDifferent])) {
        ++firstDifferent;
    }
    // Equal text is not enough, since tags belong to runs: a list item that grew has a new end, so
    // drawing starts again at its beginning. The same is done for the shown run at that index,
    // which may have begun earlier.
    if (firstDifferent < runs.size()) {
        same = std::min(same, runs[firstDifferent].begin - tailByte);
    }
    if (tailRun + firstDifferent < shownRuns.size()) {
        same = std::min(same, shownRuns[tailRun + firstDifferent].begin - tailByte);
    }
    // The first difference can lie inside a character: "é" (C3 A9) and "è" (C3 A8) part at their
    // second byte. Going back to the lead byte keeps both the cut text and the character count
    // whole.
    while (same > 0 && same < next.size() && (static_cast<unsigned char>(next[same]) & 0xC0) == 0x80) {
        --same;
    }
    const std::size_t fromByte = tailByte + same;
    const std::size_t fromChar = tailChar + countCharacters(next.data(), next.data() + same);

    // Runs wholly before the point stay; of them, code blocks whose code grew are updated in place.
    std::size_t kept = 0;
    std::size_t objectIndex = 0;
    std::size_t codeIndex = 0;
    // The settled runs are not compared, but their objects come first in both lists, so the
    // indices must start after them.
    for (std::size_t i = 0; i < tailRun; ++i) {
        objectIndex += isObject(shownRuns[i].kind);
        codeIndex += shownRuns[i].kind == MarkdownKind::CodeBlock;
    }
    while (kept < firstDifferent && runs[kept].begin < fromByte) {
        MarkdownRun& shown = shownRuns[tailRun + kept];
        if (isObject(shown.kind)) {
            ++objectIndex;
        }
        if (shown.kind == MarkdownKind::CodeBlock) {
            // The placeholder is the same character whatever the code is, so the text comparison
            // cannot notice this change. A block already made gets the new code and a new layout
            // of its line; one not made yet only gets its reserved height adjusted.
            if (shown.code != runs[kept].code) {
                shown.code = runs[kept].code;
                const auto at =
                    buffer->get_iter_at_offset(startIter().get_offset() + static_cast<int>(shown.beginChar));
                if (codeBlocks[codeIndex] != nullptr) {
                    codeBlocks[codeIndex]->setCode(shown.code);
                    relayout(at);
                } else {
                    setRoom(at, shown.code);
                }
            }
            ++codeIndex;
        }
        ++kept;
    }
    // Cuts off the entries of objects about to be erased; insertTail appends the new ones in
    // order.
    objects.resize(objectIndex);
    codeBlocks.resize(codeIndex);

    // The range runs to the end mark and not to shownChars, so it includes anything addAsItComes
    // put there.
    auto eraseFrom = buffer->get_iter_at_offset(startIter().get_offset() + static_cast<int>(fromChar));
    auto eraseTo = endIter();
    buffer->erase(eraseFrom, eraseTo);
    shownText.resize(fromByte);
    shownText.append(next, same, std::string::npos);
    shownChars = tailChar + countCharacters(next.data(), next.data() + next.size());
    shownRuns.resize(tailRun + kept);
    // The kept runs stay as they are in shownRuns, with their code already brought up to date
    // above.
    shownRuns.insert(shownRuns.end(), std::make_move_iterator(runs.begin() + static_cast<std::ptrdiff_t>(kept)),
                     std::make_move_iterator(runs.end()));
    insertTail(fromByte, fromChar, tailRun + kept);
}

void FormattedText::insertTail(std::size_t fromByte, std::size_t fromChar, std::size_t fromRun) {
    // How deep each run sits in lists and quotes; runs nest, so one pass with the open containers does it.
    std::vector<int> depths(shownRuns.size() - tailRun, 0);
    // The ends of the containers around the current run, innermost last. For a code block in a
    // list item in a quote, the quote gets depth 1, the item 2 and the block 2, so the block is
    // indented by 48 pixels. Containers are counted from the tail on, so none may reach into it
    // from the settled part.
    std::vector<std::size_t> openEnds;
    for (std::size_t i = tailRun; i < shownRuns.size(); ++i) {
        const MarkdownRun& run = shownRuns[i];
        while (!openEnds.empty() && openEnds.back() <= run.begin) {
            openEnds.pop_back();
        }
        depths[i - tailRun] = static_cast<int>(openEnds.size()) + (isContainer(run.kind) ? 1 : 0);
        if (isContainer(run.kind)) {
            openEnds.push_back(run.end);
        }
    }
    // Right gravity makes this mark travel behind each insertion, while endMark stays put until
    // the whole tail is in.
    auto cursor = buffer->create_mark(endIter(), false);
    std::size_t at = fromByte;
    // Leaves at unchanged; the caller moves it past the object, whose own text must not be
    // inserted a second time.
    const auto insertText = [&](std::size_t upTo) {
        if (upTo > at) {
            buffer->insert(buffer->get_iter_at_mark(cursor), shownText.data() + at, shownText.data() + upTo);
        }
    };
    for (std::size_t i = fromRun; i < shownRuns.size(); ++i) {
        const MarkdownRun& run = shownRuns[i];
        if (!isObject(run.kind)) {
            continue;
        }
        insertText(run.begin);
        const int indent = depths[i - tailRun] * indentStep;
        if (run.kind == MarkdownKind::CodeBlock) {
            at = run.begin;
            insertText(run.end);
            // The last value is the index this block is about to get in codeBlocks, so it has to
            // be read before the push_back below. The null widget marks the block as not made yet.
            objects.push_back({run.kind, nullptr, indent, {}, i, codeBlocks.size()});
            codeBlocks.push_back(nullptr);
            auto placeholder = buffer->get_iter_at_mark(cursor);
            placeholder.backward_char();
            setRoom(placeholder, run.code);
        } else {
            // The anchor stands in the buffer in place of the rule's character in shownText. Both
            // count as one character, which keeps later offsets right.
            auto anchor = buffer->create_child_anchor(buffer->get_iter_at_mark(cursor));
            Gtk::Widget* widget = makeObject(run);
            objects.push_back({run.kind, widget, indent, anchor, i, 0});
            view.add_child_at_anchor(*widget, anchor);
        }
        at = run.end;
    }
    insertText(shownText.size());
    buffer->move_mark(endMark, buffer->get_iter_at_mark(cursor));
    buffer->delete_mark(cursor);

    for (std::size_t i = tailRun; i < shownRuns.size(); ++i) {
        // A kept run can reach past the point of redrawing. The text inserted there has lost its
        // tags, so the run is applied again, from fromChar on.
        if (shownRuns[i].endChar > fromChar || i >= fromRun) {
            applyRun(shownRuns[i], fromChar);
        }
    }
    // Indentation of lists and quotes: one tag per depth, deeper ones drawn over shallower ones.
    for (std::size_t i = tailRun; i < shownRuns.size(); ++i) {
        const MarkdownRun& run = shownRuns[i];
        if (isContainer(run.kind) && run.endChar > fromChar) {
            const int depth = std::min(depths[i - tailRun], deepestIndent);
            const int base = startIter().get_offset();
            buffer->apply_tag_by_name(
                "md-indent-" + std::to_string(depth),
                buffer->get_iter_at_offset(base + static_cast<int>(std::max(run.beginChar, fromChar))),
                buffer->get_iter_at_offset(base + static_cast<int>(run.endChar)));
        }
    }
    fitObjects();
    askForSightCheck();
}

void FormattedText::applyRun(const MarkdownRun& run, std::size_t fromChar) {
    std::string tag;
    switch (run.kind) {
    case MarkdownKind::Heading:
        // A level outside 1 to 6 has no tag, and applying a tag by an unknown name would do
        // nothing but warn.
        tag = "md-h" + std::to_string(std::clamp(run.level, 1, 6));
        break;
    case MarkdownKind::Emphasis:
        tag = "md-em";
        break;
    case MarkdownKind::Strong:
        tag = "md-strong";
        break;
    case MarkdownKind::Strikethrough:
        tag = "md-strike";
        break;
    case MarkdownKind::InlineCode:
        tag = "md-code";
        break;
    case MarkdownKind::BlockQuote:
        tag = "md-quote";
        break;
    case MarkdownKind::Table:
        tag = "md-table";
        break;
    case MarkdownKind::TableCell:
        if (!run.header) {
            return;
        }
        tag = "md-table-header";
        break;
    case MarkdownKind::Link:
        tag = opensInBrowser(run.url) ? "md-link" : "md-link-other";
        break;
    case MarkdownKind::CodeBlock:
    case MarkdownKind::Rule:
        tag = "md-object";
        break;
    case MarkdownKind::ListItem:
        // A list item has no look of its own; its indentation is applied in insertTail.
        return;
    }
    const int base = startIter().get_offset();
    buffer->apply_tag_by_name(tag,
                              buffer->get_iter_at_offset(base + static_cast<int>(std::max(run.beginChar, fromChar))),
                              buffer->get_iter_at_offset(base + static_cast<int>(run.endChar)));
}

// Called for rules only, as insertTail leaves code blocks to materialize(). The widget is managed,
// so the view owns it once it is added.
Gtk::Widget* FormattedText::makeObject(const MarkdownRun&) {
    auto* rule = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL);
    rule->set_margin_top(6);
    rule->set_margin_bottom(6);
    return rule;
}

// One tag for each height, found again by its name, so blocks of equal height share it, also
// between answers in one buffer. It joins the table after the tags of createTags, which gives it a
// higher priority: its space below the line wins over the 4 pixels of md-object.
Glib::RefPtr<Gtk::TextTag> FormattedText::roomFor(const std::string& code) {
    const int height = CodeBlockView::expectedHeight(code);
    const std::string name = "md-code-room-" + std::to_string(height);
    auto table = buffer->get_tag_table();
    if (auto tag = table->lookup(name)) {
        return tag;
    }
    auto tag = Gtk::TextTag::create(name);
    // The placeholder character itself is not seen; the room under it is the block's.
    tag->property_foreground_rgba() = Gdk::RGBA(0, 0, 0, 0);
    tag->property_pixels_below_lines() = height;
    table->add(tag);
    return tag;
}

void FormattedText::setRoom(const Gtk::TextIter& at, const std::string& code) {
    auto to = at;
    to.forward_char();
    // The old height must go before the new one is applied. With two such tags on one character
    // GTK would follow the one with the higher priority, not the one applied last.
    for (const auto& tag : at.get_tags()) {
        if (tag->property_name().get_value().rfind("md-code-room-", 0) == 0) {
            buffer->remove_tag(tag, at, to);
        }
    }
    buffer->apply_tag(roomFor(code), at, to);
}

// Only asks for a check; making the blocks is left to showObjectsBetween, outside the drawing of
// the text.
void FormattedText::askForSightCheck() {
    if (sightRequest && !objects.empty()) {
        sightRequest();
    }
}

std::pair<int, int> FormattedText::offsetsNearSight(Gtk::TextView& view) {
    Gdk::Rectangle sight;
    view.get_visible_rect(sight);
    // Half a page either way, so a block is made before it shows.
    Gtk::TextIter top;
    Gtk::TextIter bottom;
    int lineTop = 0;
    // A visible part at y 1000 with height 600 gives the lines from y 700 to y 1900, which is 300
    // pixels beyond each edge.
    view.get_line_at_y(top, sight.get_y() - sight.get_height() / 2, lineTop);
    view.get_line_at_y(bottom, sight.get_y() + sight.get_height() * 3 / 2, lineTop);
    // get_line_at_y gives the start of the line, which would leave out an object further along in
    // the last one.
    bottom.forward_to_line_end();
    // Offsets, not iterators: making a block changes the buffer.
    return {top.get_offset(), bottom.get_offset()};
}

// Takes buffer offsets, both ends included. True means a block was made and another may be waiting
// in the range; false means none is left there.
bool FormattedText::showObjectsBetween(int first, int last) {
    const int base = startIter().get_offset();
    for (Placed& placed : objects) {
        if (placed.widget != nullptr) {
            continue;
        }
        const int at = base + static_cast<int>(shownRuns[placed.run].beginChar);
        // Objects are in text order, so none of the following can be in the range.
        if (at > last) {
            break;
        }
        if (at >= first) {
            // One a turn: making a block costs milliseconds; the next check takes the next.
            materialize(placed);
            return true;
        }
    }
    return false;
}

void FormattedText::materialize(Placed& placed) {
    const MarkdownRun& run = shownRuns[placed.run];
    const int at = startIter().get_offset() + static_cast<int>(run.beginChar);
    // The anchor goes in before the placeholder, so the answer's marks keep their sides, and takes its tags.
    std::vector<Glib::RefPtr<Gtk::TextTag>> tags;
    for (const auto& tag : buffer->get_iter_at_offset(at).get_tags()) {
        if (tag->property_name().get_value().rfind("md-code-room-", 0) != 0) {
            tags.push_back(tag);
        }
    }
    // Each change to the buffer makes earlier iterators invalid, so every step here takes a new
    // one from the offset. The anchor pushes the placeholder to at + 1, where the next line erases
    // it; the answer keeps its length, and all runs stay valid.
    auto anchor = buffer->create_child_anchor(buffer->get_iter_at_offset(at));
    buffer->erase(buffer->get_iter_at_offset(at + 1), buffer->get_iter_at_offset(at + 2));
    for (const auto& tag : tags) {
        buffer->apply_tag(tag, buffer->get_iter_at_offset(at), buffer->get_iter_at_offset(at + 1));
    }
    auto* block = Gtk::make_managed<CodeBlockView>(run.language, static_cast<int>(placed.code) + 1);
    block->setTexts(texts, languagePosition);
    block->setDark(prefersDark());
    block->setCode(run.code);
    block->build();
    // The block's height may differ from the room reserved for it, so its line is laid out again
    // once it is whole. By then a redraw may have erased the anchor, and looking up its place
    // would fail.
    builtWatches.push_back(block->signalBuilt.connect([this, anchor] {
        if (!anchor->get_deleted()) {
            relayout(buffer->get_iter_at_child_anchor(anchor));
        }
    }));
    codeBlocks[placed.code] = block;
    placed.widget = block;
    placed.anchor = anchor;
    view.add_child_at_anchor(*block, anchor);
    // Comes after placed.widget is set, because fitObjects passes over objects without a widget
    // and the new block would get no width.
    fitObjects();
}

void FormattedText::createTags() {
    auto table = buffer->get_tag_table();
    if (table->lookup("md-em")) {
        return; // another answer in the same buffer made them
    }
    const auto add = [&](const std::string& name) {
        auto tag = Gtk::TextTag::create(name);
        table->add(tag);
        return tag;
    };
    const double scales[] = {1.6, 1.4, 1.2, 1.1, 1.0, 0.9};
    for (int level = 1; level <= 6; ++level) {
        auto tag = add("md-h" + std::to_string(level));
        tag->property_weight() = Pango::Weight::BOLD;
        tag->property_scale() = scales[level - 1];
        tag->property_pixels_above_lines() = 6;
    }
    add("md-em")->property_style() = Pango::Style::ITALIC;
    add("md-strong")->property_weight() = Pango::Weight::BOLD;
    add("md-strike")->property_strikethrough() = true;
    auto code = add("md-code");
    code->property_family() = "monospace";
    code->property_background_rgba() = Gdk::RGBA("rgba(127,127,127,0.18)");
    auto quote = add("md-quote");
    quote->property_style() = Pango::Style::ITALIC;
    quote->property_foreground_rgba() = Gdk::RGBA("rgba(127,127,127,1)");
    add("md-table")->property_family() = "monospace";
    add("md-table-header")->property_weight() = Pango::Weight::BOLD;
    auto link = add("md-link");
    link->property_foreground_rgba() = Gdk::RGBA("#3584e4");
    link->property_underline() = Pango::Underline::SINGLE;
    // Shown as the text it is, never as something to click.
    add("md-link-other")->property_foreground_rgba() = Gdk::RGBA("rgba(127,127,127,1)");
    add("md-object")->property_pixels_below_lines() = 4;
    // GTK lays a line out again only for a tag that may change its size; this one changes nothing.
    add("md-relayout")->property_pixels_above_lines() = 0;
    // Added in rising order because GTK gives a later tag the higher priority: where a list sits
    // in a list, the deeper margin wins. Depth 3 is 72 pixels.
    for (int depth = 0; depth <= deepestIndent; ++depth) {
        add("md-indent-" + std::to_string(depth))->property_left_margin() = depth * indentStep;
    }
}

void FormattedText::fitObjects() {
    int width = 0;
    // The page size is the visible width. It is 0 before the view has been laid out, and then the
    // view's own width is used.
    if (auto adjustment = view.get_hadjustment()) {
        width = static_cast<int>(adjustment->get_page_size());
    }
    if (width <= 0) {
        width = view.get_width();
    }
    width -= view.get_left_margin() + view.get_right_margin() + 4;
    for (const Placed& placed : objects) {
        if (placed.widget == nullptr) {
            continue;
        }
        // With 800 visible pixels, margins of 10 on both sides and an indent of 48, the width is
        // 800 - 24 - 48 = 728. It never falls below 80, and -1 leaves the height to the widget.
        placed.widget->set_size_request(std::max(80, width - placed.indent), -1);
    }
}

// Putting the tag on and taking it off again leaves the text as it was, but makes the view measure
// this one line anew after a block in it changed its height.
void FormattedText::relayout(const Gtk::TextIter& at) {
    auto to = at;
    to.forward_char();
    buffer->apply_tag_by_name("md-relayout", at, to);
    buffer->remove_tag_by_name("md-relayout", at, to);
}

bool FormattedText::prefersDark() const {
    auto settings = Gtk::Settings::get_default();
    if (!settings) {
        return false;
    }
    // A theme can be dark by its name alone, without the setting that asks for the dark variant,
    // so either is enough; letter case does not matter.
    const Glib::ustring theme = settings->property_gtk_theme_name().get_value();
    return settings->property_gtk_application_prefer_dark_theme().get_value() ||
           theme.lowercase().find("dark") != Glib::ustring::npos;
}

void FormattedText::followTheme() {
    const bool dark = prefersDark();
    for (CodeBlockView* block : codeBlocks) {
        // Blocks not made yet ask prefersDark() themselves in materialize().
        if (block != nullptr) {
            block->setDark(dark);
        }
    }
}

bool FormattedText::followLinkAt(const Gtk::TextIter& place) {
    const int offset = place.get_offset() - startIter().get_offset();
    if (shownPlain || offset < 0) {
        return false;
    }
    const auto at = static_cast<std::size_t>(offset);
    // The innermost link there is the last one that covers it (a picture's link may sit inside another link).
    const MarkdownRun* link = nullptr;
    for (const MarkdownRun& run : shownRuns) {
        // Runs are ordered by where they begin, so no later one can cover the place. A link from 5
        // to 9 covers the offsets 5 to 8.
        if (run.beginChar > at) {
            break;
        }
        if (run.kind == MarkdownKind::Link && at < run.endChar) {
            link = &run;
        }
    }
    // Only the innermost link counts: if it is not a web address nothing opens, even when a link
    // around it is one.
    if (link == nullptr || !opensInBrowser(link->url)) {
        return false;
    }
    openLink(link->url);
    return true;
}

void FormattedText::setLinkOpener(std::function<void(const std::string& url)> opener) {
    // Replaces the opener set in the constructor. followLinkAt calls it without testing it, so it
    // must not be empty.
    openLink = std::move(opener);
}

std::size_t FormattedText::codeBlockCount() const {
    return codeBlocks.size();
}

CodeBlockView& FormattedText::codeBlock(std::size_t index) {
    // Makes the block if it has not been in sight yet, so the caller gets a whole one. An index
    // past the end throws std::out_of_range. The reference holds only until a redraw erases the
    // block.
    if (codeBlocks.at(index) == nullptr) {
        for (Placed& placed : objects) {
            if (placed.kind == MarkdownKind::CodeBlock && placed.code == index) {
                materialize(placed);
            }
        }
    }
    return *codeBlocks.at(index);
}

std::optional<std::string> FormattedText::objectTextAt(int offset) const {
    // An object is a single character in the buffer, so its text has to be fetched here. Only an
    // offset exactly on that character matches; a rule gives a line of dashes, and a code block
    // gives its code even when its widget is not made yet.
    const int at = offset - buffer->get_iter_at_mark(startMark).get_offset();
    if (shownPlain || at < 0) {
        return std::nullopt;
    }
    for (const Placed& placed : objects) {
        const MarkdownRun& run = shownRuns[placed.run];
        if (static_cast<int>(run.beginChar) == at) {
            return run.kind == MarkdownKind::CodeBlock ? run.code : std::string("———");
        }
        if (static_cast<int>(run.beginChar) > at) {
            break;
        }
    }
    return std::nullopt;
}
