/*
 * Turns Markdown into one visible text and a list of runs that say which range of it is a heading,
 * a link, a list item and so on. MarkdownDocument::parse makes the input valid UTF-8 and lets md4c
 * call the builder, which opens runs as blocks and spans start, adds text through put and closes
 * the runs again. Positions are kept twice, in bytes and in characters, and both must move
 * together. Code is stored in its run with one mark in the visible text, and a table is rewritten
 * with padding when it ends.
 */
#include "text/MarkdownDocument.h"

#include <glib.h>
#include <md4c.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Marks a run whose start is not known yet. Zero would not do, because it is the valid start of a
// run at the beginning of the text.
constexpr std::size_t unset = std::numeric_limits<std::size_t>::max();

std::size_t countCharacters(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) {
        // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx). "é" is C3 A9:
        // C3 counts, A9 does not, so the result is 1.
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }
    return count;
}

void appendCodePoint(std::string& text, gunichar value) {
    // Zero, surrogates and values past the end of Unicode have no valid encoding for text, so they
    // become the replacement character.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        value = 0xFFFD;
    }
    // g_unichar_to_utf8 asks for room for six bytes and returns how many it wrote, without a
    // terminating zero.
    char bytes[6];
    text.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(value, bytes)));
}

// md4c hands entities over verbatim; the common named ones and every numeric one become their character.
std::string decodeEntity(std::string_view entity) {
    struct Named {
        std::string_view name;
        gunichar value;
    };
    static constexpr Named named[] = {
        {"&amp;", '&'},      {"&lt;", '<'},       {"&gt;", '>'},       {"&quot;", '"'},     {"&apos;", '\''},
        {"&nbsp;", 0xA0},    {"&copy;", 0xA9},    {"&reg;", 0xAE},     {"&trade;", 0x2122}, {"&hellip;", 0x2026},
        {"&mdash;", 0x2014}, {"&ndash;", 0x2013}, {"&laquo;", 0xAB},   {"&raquo;", 0xBB},   {"&middot;", 0xB7},
        {"&times;", 0xD7},   {"&divide;", 0xF7},  {"&deg;", 0xB0},     {"&plusmn;", 0xB1},  {"&para;", 0xB6},
        {"&sect;", 0xA7},    {"&euro;", 0x20AC},  {"&pound;", 0xA3},   {"&yen;", 0xA5},     {"&cent;", 0xA2},
        {"&bull;", 0x2022},  {"&larr;", 0x2190},  {"&rarr;", 0x2192},  {"&uarr;", 0x2191},  {"&darr;", 0x2193},
        {"&harr;", 0x2194},  {"&lsquo;", 0x2018}, {"&rsquo;", 0x2019}, {"&ldquo;", 0x201C}, {"&rdquo;", 0x201D},
    };
    std::string text;
    // Cuts off "&#" or "&#x" in front and ";" at the end. "&#65;" has 5 characters and gives the 2
    // digits from place 2, "65"; "&#x41;" has 6 and gives the 2 from place 3, "41". Both become
    // "A".
    if (entity.size() > 3 && entity[1] == '#') {
        const bool hex = entity[2] == 'x' || entity[2] == 'X';
        const std::string digits(entity.substr(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)));
        // md4c allows at most 8 digits, so the value fits.
        const unsigned long value = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
        // The range is checked before the cast, since a larger unsigned long could lose its upper
        // bits in gunichar and turn into some other character.
        appendCodePoint(text, value > 0x10FFFF ? 0xFFFD : static_cast<gunichar>(value));
        return text;
    }
    for (const Named& known : named) {
        if (known.name == entity) {
            appendCodePoint(text, known.value);
            return text;
        }
    }
    // An unknown name stays as it was written, with its ampersand and semicolon.
    return std::string(entity);
}

std::string decodeAttribute(const MD_ATTRIBUTE& attribute) {
    std::string text;
    if (attribute.text == nullptr || attribute.substr_offsets == nullptr) {
        return text; // an attribute the source does not have, such as an indented block's language
    }
    // The offsets have one entry more than there are parts, and that last one equals the size. It
    // ends the loop and also gives the last part its end.
    for (unsigned i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const std::string_view part(attribute.text + attribute.substr_offsets[i],
                                    attribute.substr_offsets[i + 1] - attribute.substr_offsets[i]);
        switch (attribute.substr_types[i]) {
        case MD_TEXT_ENTITY:
            text += decodeEntity(part);
            break;
        case MD_TEXT_NULLCHAR:
            appendCodePoint(text, 0xFFFD);
            break;
        default:
            text += part;
        }
    }
    return text;
}

// Columns a character takes in a monospace font.
std::size_t displayWidth(std::string_view text) {
    std::size_t width = 0;
    // Steps by the lead byte of each character, so the text must be valid UTF-8; parse sees to
    // that before anything gets here.
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
        const gunichar c = g_utf8_get_char(at);
        // Zero width is tested first, so a combining mark adds nothing. "ab" gives 2, and two wide
        // ideographs give 4.
        width += g_unichar_iszerowidth(c) ? 0 : g_unichar_iswide(c) ? 2 : 1;
    }
    return width;
}

} // namespace

// Builds a document from md4c's callbacks. Runs open when their block or span starts and take their begin from
// the first text put into them, so the line feeds that separate blocks stay outside.
class MarkdownBuilder {
public:
    MarkdownDocument document;
    // Must view the same buffer that md4c reads, because addCode and indentBefore work with
    // pointers into it.
    std::string_view source;

    // md4c is a C library, so it gets static functions and passes the builder back as an untyped
    // pointer. Returning 0 tells it to go on; another value would stop the parse.
    static int enterBlock(MD_BLOCKTYPE type, void* detail, void* self) {
        static_cast<MarkdownBuilder*>(self)->enter(type, detail);
        return 0;
    }
    static int leaveBlock(MD_BLOCKTYPE type, void* detail, void* self) {
        static_cast<MarkdownBuilder*>(self)->leave(type, detail);
        return 0;
    }
    static int enterSpan(MD_SPANTYPE type, void* detail, void* self) {
        static_cast<MarkdownBuilder*>(self)->enterSpan(type, detail);
        return 0;
    }
    static int leaveSpan(MD_SPANTYPE type, void*, void* self) {
        static_cast<MarkdownBuilder*>(self)->leaveSpan(type);
        return 0;
    }
    static int text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
        static_cast<MarkdownBuilder*>(self)->addText(type, std::string_view(text, size));
        return 0;
    }

private:
    struct List {
        bool ordered = false;
        bool tight = true;
        // The number the next item of an ordered list shows, starting from the one in the source.
        unsigned next = 1;
        char delimiter = '.';
    };
    struct Cell {
        // The places of a cell are those in the visible text before the layout, where cell
        // contents stand directly one after another.
        std::size_t begin = 0;
        std::size_t beginChar = 0;
        std::size_t end = 0;
        std::size_t endChar = 0;
        std::size_t firstRun = 0; // runs inside the cell: [firstRun, lastRun)
        std::size_t lastRun = 0;
        MarkdownAlign align = MarkdownAlign::Default;
    };
    struct Table {
        std::size_t begin = 0;
        std::size_t beginChar = 0;
        // Index of the first run inside the table; the table's own run is the one just before it.
        std::size_t firstRun = 0;
        std::size_t headerRows = 0;
        std::vector<std::vector<Cell>> rows;
    };

    std::vector<std::size_t> open;       // indexes of the runs not yet closed
    std::vector<std::size_t> blockMarks; // how many runs were open when each open block began
    std::vector<List> lists;
    std::vector<bool> containers; // true for a list item in a tight list
    int quoteDepth = 0;
    // Line feeds owed before the next text. They are written when more text comes, so the document
    // does not end with them.
    int pendingBreaks = 0;
    bool inCode = false;
    std::string code;
    std::vector<Table> tables;
    bool inHeader = false;
    // Columns of indentation that md4c has announced for the current code line and that are not
    // yet in code.
    std::size_t pendingIndent = 0;

    std::string& visible() { return document.visible; }

    void put(std::string_view text) {
        // Breaks owed before the first text are dropped, so the document does not start with empty
        // lines.
        if (!visible().empty()) {
            visible().append(static_cast<std::size_t>(pendingBreaks), '\n');
            document.characters += static_cast<std::size_t>(pendingBreaks);
        }
        pendingBreaks = 0;
        // Gives a start to each open run that has none, after the breaks are written. With "a"
        // already there and two breaks owed, a heading begins at 3, not at 1; a span opened at its
        // first word begins there too.
        for (const std::size_t index : open) {
            MarkdownRun& run = document.spans[index];
            if (run.begin == unset) {
                run.begin = visible().size();
                run.beginChar = document.characters;
            }
        }
        visible() += text;
        document.characters += countCharacters(text);
    }

    // Takes the larger request instead of the sum: an item that ends with 1 and its list that ends
    // with 2 leave 2 line feeds, not 3.
    void breakAtLeast(int count) { pendingBreaks = std::max(pendingBreaks, count); }

    // The gap after a block: one line feed between the items of a tight list, an empty line everywhere else.
    int gap() const { return !containers.empty() && containers.back() ? 1 : 2; }

    // Runs are stored in the order they open, so an outer run comes before the ones inside it. The
    // returned reference lasts until the next run is added, because the vector may then move.
    MarkdownRun& openRun(MarkdownKind kind) {
        open.push_back(document.spans.size());
        MarkdownRun& run = document.spans.emplace_back();
        run.kind = kind;
        run.begin = unset;
        return run;
    }

    void closeRun() {
        if (open.empty()) {
            return;
        }
        // The innermost open run is closed first. Text gives a start to all open runs at once, so
        // if this one has none, the runs opened after it are gone already and erasing it shifts no
        // index still in use.
        const std::size_t index = open.back();
        open.pop_back();
        MarkdownRun& run = document.spans[index];
        if (run.begin == unset) {
            // Nothing was drawn in it, so nothing was drawn in a run opened after it either.
            document.spans.erase(document.spans.begin() + static_cast<std::ptrdiff_t>(index));
            return;
        }
        run.end = visible().size();
        run.endChar = document.characters;
    }

    void putObject(MarkdownKind kind) {
        openRun(kind);
        put(MarkdownDocument::objectMark);
        closeRun();
    }

    // Must name exactly the blocks for which enter leaves a run open; leave uses it to tell a
    // block's own run from spans left open inside it.
    static bool hasRun(MD_BLOCKTYPE type) {
        return type == MD_BLOCK_QUOTE || type == MD_BLOCK_LI || type == MD_BLOCK_H || type == MD_BLOCK_CODE ||
               type == MD_BLOCK_TABLE;
    }

    // Must agree with the kinds that enterSpan opens, including the shared kind of links and
    // pictures, or a closing event would not find its run.
    static MarkdownKind spanKind(MD_SPANTYPE type) {
        switch (type) {
        case MD_SPAN_STRONG:
            return MarkdownKind::Strong;
        case MD_SPAN_DEL:
            return MarkdownKind::Strikethrough;
        case MD_SPAN_CODE:
            return MarkdownKind::InlineCode;
        case MD_SPAN_A:
        case MD_SPAN_IMG:
            return MarkdownKind::Link;
        default:
            return MarkdownKind::Emphasis;
        }
    }

    // md4c does not always pair its span events (seen by fuzzing): a span closes the spans opened inside it, and a
    // block closes every span opened inside it.
    void leaveSpan(MD_SPANTYPE type) {
        // Runs below this index belong to enclosing blocks or are the start of this one, and a
        // span's end must not look among them.
        const std::size_t floor = blockMarks.empty() ? 0 : blockMarks.back();
        // Searches from the innermost run outwards. With Strong and then Emphasis open, the end of
        // Strong closes both; an end with no matching run is ignored.
        for (std::size_t depth = open.size(); depth > floor; --depth) {
            if (document.spans[open[depth - 1]].kind == spanKind(type)) {
                while (open.size() >= depth) {
                    closeRun();
                }
                return;
            }
        }
    }

    void enter(MD_BLOCKTYPE type, void* detail) {
        // Noted before the block opens its own run, so that run, if there is one, sits exactly at
        // the noted index.
        blockMarks.push_back(open.size());
        switch (type) {
        case MD_BLOCK_QUOTE:
            openRun(MarkdownKind::BlockQuote).level = ++quoteDepth;
            containers.push_back(false);
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL: {
            List list;
            if (type == MD_BLOCK_OL) {
                const auto* ol = static_cast<const MD_BLOCK_OL_DETAIL*>(detail);
                list = {true, ol->is_tight != 0, ol->start, ol->mark_delimiter};
            } else {
                list.tight = static_cast<const MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0;
            }
            lists.push_back(list);
            // A nested list begins on a new line below the text of its item. For a list after a
            // paragraph the larger gap already owed stays.
            breakAtLeast(1);
            break;
        }
        case MD_BLOCK_LI: {
            breakAtLeast(1);
            List& list = lists.back();
            openRun(MarkdownKind::ListItem).level = static_cast<int>(lists.size());
            containers.push_back(list.tight);
            const auto* li = static_cast<const MD_BLOCK_LI_DETAIL*>(detail);
            // The marker is part of the visible text and of the item's run. Writing it at once
            // also gives the run its start, so an item without text is kept.
            if (li->is_task) {
                put(li->task_mark == ' ' ? "☐ " : "☑ ");
            } else if (list.ordered) {
                // With start 3 and the delimiter ")", the items show "3) ", "4) " and so on.
                put(std::to_string(list.next++) + list.delimiter + " ");
            } else {
                static constexpr std::string_view bullets[] = {"• ", "◦ ", "▪ "};
                // The bullet follows the nesting depth, ordered lists included: depth 1 takes the
                // first, 2 the second, and 3 or more the third.
                put(bullets[std::min<std::size_t>(lists.size(), 3) - 1]);
            }
            break;
        }
        case MD_BLOCK_H:
            openRun(MarkdownKind::Heading).level =
                static_cast<int>(static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level);
            break;
        case MD_BLOCK_CODE: {
            // From here until the block ends, addText collects into code and leaves the visible
            // text alone.
            inCode = true;
            code.clear();
            MarkdownRun& run = openRun(MarkdownKind::CodeBlock);
            run.language = decodeAttribute(static_cast<const MD_BLOCK_CODE_DETAIL*>(detail)->lang);
            break;
        }
        case MD_BLOCK_TABLE: {
            Table& table = tables.emplace_back();
            table.headerRows = static_cast<const MD_BLOCK_TABLE_DETAIL*>(detail)->head_row_count;
            openRun(MarkdownKind::Table);
            // Without this the owed breaks would be written with the first cell and counted as
            // part of its content.
            put({}); // fixes where the table begins
            table.begin = visible().size();
            table.beginChar = document.characters;
            table.firstRun = document.spans.size();
            break;
        }
        case MD_BLOCK_THEAD:
            inHeader = true;
            break;
        case MD_BLOCK_TR:
            if (!tables.empty()) {
                tables.back().rows.emplace_back();
            }
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            if (!tables.empty() && !tables.back().rows.empty()) {
                // Owed breaks were settled when the table began, so the current end of the text is
                // where the content will start. The alignment cast relies on MarkdownAlign using
                // the same numbers as md4c.
                Cell& cell = tables.back().rows.back().emplace_back();
                cell.begin = visible().size();
                cell.beginChar = document.characters;
                cell.firstRun = document.spans.size();
                cell.align = static_cast<MarkdownAlign>(static_cast<const MD_BLOCK_TD_DETAIL*>(detail)->align);
            }
            break;
        default:
            break;
        }
    }

    void leave(MD_BLOCKTYPE type, void*) {
        if (!blockMarks.empty()) {
            // Closes spans still open in the block but keeps the block's own run for the case
            // below. A heading noted at 1 keeps 2 runs, its own being at index 1; a paragraph
            // noted at 1 keeps 1.
            const std::size_t keep = blockMarks.back() + (hasRun(type) ? 1 : 0);
            blockMarks.pop_back();
            while (open.size() > keep) {
                closeRun();
            }
        }
        switch (type) {
        case MD_BLOCK_QUOTE:
            closeRun();
            --quoteDepth;
            // Removed before gap is asked, so the distance after the quote follows the container
            // around it.
            containers.pop_back();
            breakAtLeast(gap());
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            lists.pop_back();
            breakAtLeast(gap());
            break;
        case MD_BLOCK_LI:
            closeRun();
            containers.pop_back();
            // The distance to the next item depends on this item's own list, whereas gap would now
            // look at the container outside it.
            breakAtLeast(lists.back().tight ? 1 : 2);
            break;
        case MD_BLOCK_HR:
            putObject(MarkdownKind::Rule);
            breakAtLeast(gap());
            break;
        case MD_BLOCK_H:
            closeRun();
            breakAtLeast(gap());
            break;
        case MD_BLOCK_CODE: {
            inCode = false;
            // Indentation with no text after it is still owed when the block ends, and belongs to
            // the code.
            code.append(pendingIndent, ' ');
            pendingIndent = 0;
            // The spans opened inside were closed above, so the innermost open run is the code
            // block's own.
            MarkdownRun& run = document.spans[open.back()];
            // md4c ends every line with a line feed, even the last one of an unclosed fence; the one that ends the
            // last line is left out, so the code only grows while a fence streams in.
            if (!code.empty() && code.back() == '\n') {
                code.pop_back();
            }
            run.code = std::move(code);
            code.clear();
            // One mark stands for the whole block in the visible text. It also gives the run its
            // start, so even an empty code block is kept.
            put(MarkdownDocument::objectMark);
            closeRun();
            breakAtLeast(gap());
            break;
        }
        case MD_BLOCK_P:
        case MD_BLOCK_HTML:
            breakAtLeast(gap());
            break;
        case MD_BLOCK_THEAD:
            inHeader = false;
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            if (!tables.empty() && !tables.back().rows.empty() && !tables.back().rows.back().empty()) {
                Cell& cell = tables.back().rows.back().back();
                cell.end = visible().size();
                cell.endChar = document.characters;
                cell.lastRun = document.spans.size();
            }
            break;
        case MD_BLOCK_TABLE:
            // The layout needs the table still on the stack and must come before closeRun, which
            // takes the table's end from the rewritten text.
            layOutTable();
            tables.pop_back();
            closeRun();
            breakAtLeast(gap());
            break;
        default:
            break;
        }
    }

    void enterSpan(MD_SPANTYPE type, void* detail) {
        switch (type) {
        case MD_SPAN_EM:
            openRun(MarkdownKind::Emphasis);
            break;
        case MD_SPAN_STRONG:
            openRun(MarkdownKind::Strong);
            break;
        case MD_SPAN_DEL:
            openRun(MarkdownKind::Strikethrough);
            break;
        case MD_SPAN_CODE:
            openRun(MarkdownKind::InlineCode);
            break;
        case MD_SPAN_A:
            openRun(MarkdownKind::Link).url = decodeAttribute(static_cast<const MD_SPAN_A_DETAIL*>(detail)->href);
            break;
        case MD_SPAN_IMG:
            // The picture is not fetched: its description is shown, linked to where it lives.
            openRun(MarkdownKind::Link).url = decodeAttribute(static_cast<const MD_SPAN_IMG_DETAIL*>(detail)->src);
            break;
        default:
            // Spans of extensions that are not switched on; their close pairs with this run.
            openRun(MarkdownKind::Emphasis);
            break;
        }
    }

    void addText(MD_TEXTTYPE type, std::string_view text) {
        // Declared outside the switch because text may point into it until the end of the method.
        std::string decoded;
        switch (type) {
        case MD_TEXT_NULLCHAR:
            appendCodePoint(decoded, 0xFFFD);
            text = decoded;
            break;
        case MD_TEXT_ENTITY:
            decoded = decodeEntity(text);
            text = decoded;
            break;
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR:
            // A line break in the source stays one: answers break lines where they mean it.
            text = inHeader || !tables.empty() ? " " : "\n";
            break;
        default:
            break;
        }
        if (inCode) {
            addCode(text);
        } else {
            put(text);
        }
    }

    // md4c hands a code line's indentation over as spaces of its own, outside the source, even where the source has
    // tabs. The source's own bytes are taken instead, so the code is kept byte for byte.
    void addCode(std::string_view text) {
        // Tells by address whether the piece lies in the source or was supplied by md4c, as
        // indentation and line feeds are.
        const bool fromSource = text.data() >= source.data() && text.data() < source.data() + source.size();
        // Blanks from outside the source are only counted; which bytes they stand for is settled
        // when the text after them arrives.
        if (!fromSource && !text.empty() && text.find_first_not_of(' ') == std::string_view::npos) {
            pendingIndent += text.size();
            return;
        }
        // Text from the source shows where its line is, so the original bytes can be looked up;
        // for other text plain spaces are used.
        if (pendingIndent > 0) {
            code += fromSource ? indentBefore(text.data(), pendingIndent) : std::string(pendingIndent, ' ');
            pendingIndent = 0;
        }
        code += text;
    }

    // The source bytes that make up the last columns of indentation before a place; a tab only partly inside them
    // gives spaces for its part, as CommonMark says.
    std::string indentBefore(const char* place, std::size_t columns) const {
        const std::size_t end = static_cast<std::size_t>(place - source.data());
        const std::size_t lineFeed = source.rfind('\n', end == 0 ? 0 : end - 1);
        // Without a line feed before the place, the line starts at the beginning of the source.
        // The second test covers a place at 0, where the search could find a line feed at the
        // place itself.
        const std::size_t lineStart = lineFeed == std::string_view::npos || lineFeed >= end ? 0 : lineFeed + 1;
        std::size_t endColumn = 0;
        for (std::size_t i = lineStart; i < end; ++i) {
            // A tab leads to the next multiple of 4, from column 1 to 4 and from 4 to 8; another
            // byte counts as one column.
            endColumn = source[i] == '\t' ? (endColumn / 4 + 1) * 4 : endColumn + 1;
        }
        if (endColumn < columns) {
            return std::string(columns, ' ');
        }
        // For a line of ">", two tabs and "x", the place of "x" is column 8. Asked for 4 columns,
        // first is 4 and the second tab is copied whole; asked for 2, first is 6, the tab spans 4
        // to 8, and its part inside becomes 2 spaces.
        const std::size_t first = endColumn - columns;
        std::string indent;
        std::size_t column = 0;
        for (std::size_t i = lineStart; i < end; ++i) {
            const std::size_t next = source[i] == '\t' ? (column / 4 + 1) * 4 : column + 1;
            if (next > first) {
                // Something other than a blank within the wanted columns means they are not plain
                // indentation, so spaces of the same width are given.
                if (source[i] != ' ' && source[i] != '\t') {
                    return std::string(columns, ' ');
                }
                indent += column >= first ? std::string(1, source[i]) : std::string(next - first, ' ');
            }
            column = next;
        }
        return indent;
    }

    // Pads every cell to its column's width, as the column is aligned, and puts separators between cells and under
    // the header. The runs inside a cell move with it.
    void layOutTable() {
        Table& table = tables.back();
        std::size_t columns = 0;
        for (const auto& row : table.rows) {
            // Rows may differ in length; the longest one sets the number of columns.
            columns = std::max(columns, row.size());
        }
        std::vector<std::size_t> widths(columns, 0);
        std::vector<MarkdownAlign> aligns(columns, MarkdownAlign::Default);
        const std::string& text = visible();
        for (const auto& row : table.rows) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                // Measured in display columns, not bytes or characters, so wide characters line up
                // in a monospace font.
                widths[c] = std::max(
                    widths[c], displayWidth(std::string_view(text).substr(row[c].begin, row[c].end - row[c].begin)));
                aligns[c] = row[c].align;
            }
        }
        std::string laid;
        std::size_t laidChars = 0;
        std::vector<MarkdownRun> runs;
        // Adds a piece and counts its characters in one step, which keeps the byte and character
        // positions of the new runs in step.
        const auto add = [&](std::string_view piece) {
            laid += piece;
            laidChars += countCharacters(piece);
        };
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const auto& row = table.rows[r];
            if (r > 0) {
                add("\n");
            }
            for (std::size_t c = 0; c < columns; ++c) {
                if (c > 0) {
                    add(" │ ");
                }
                const Cell empty{};
                // A row that is too short gets an empty cell, so its separators and padding are
                // still drawn.
                const Cell& cell = c < row.size() ? row[c] : empty;
                const std::string_view content = std::string_view(text).substr(cell.begin, cell.end - cell.begin);
                const std::size_t padding = widths[c] - displayWidth(content);
                // With a width of 5 and the content "ab", 3 blanks are left: right-aligned puts
                // all 3 before, centred puts 1 before and 2 after, and the rest puts 3 after.
                const std::size_t before = aligns[c] == MarkdownAlign::Right    ? padding
                                           : aligns[c] == MarkdownAlign::Center ? padding / 2
                                                                                : 0;
                MarkdownRun cellRun;
                cellRun.kind = MarkdownKind::TableCell;
                cellRun.align = aligns[c];
                cellRun.header = r < table.headerRows;
                // Places are given as they will be once the new layout replaces the old text from
                // the table's start. The cell's run covers its padding as well.
                cellRun.begin = table.begin + laid.size();
                cellRun.beginChar = table.beginChar + laidChars;
                add(std::string(before, ' '));
                const std::size_t contentAt = table.begin + laid.size();
                const std::size_t contentAtChar = table.beginChar + laidChars;
                add(content);
                add(std::string(padding - before, ' '));
                cellRun.end = table.begin + laid.size();
                cellRun.endChar = table.beginChar + laidChars;
                runs.push_back(cellRun);
                for (std::size_t i = cell.firstRun; i < cell.lastRun && c < row.size(); ++i) {
                    MarkdownRun inner = document.spans[i];
                    // Keeps the distance from the start of the content. If the content moves from
                    // 10 to 20, a run from 12 to 15 becomes 22 to 25.
                    inner.begin = inner.begin - cell.begin + contentAt;
                    inner.end = inner.end - cell.begin + contentAt;
                    inner.beginChar = inner.beginChar - cell.beginChar + contentAtChar;
                    inner.endChar = inner.endChar - cell.beginChar + contentAtChar;
                    runs.push_back(std::move(inner));
                }
            }
            // The rule goes under the last header row. Its crossing is three columns wide, like
            // the separator between cells, so the lines meet.
            if (r + 1 == table.headerRows) {
                add("\n");
                for (std::size_t c = 0; c < columns; ++c) {
                    if (c > 0) {
                        add("─┼─");
                    }
                    for (std::size_t i = 0; i < widths[c]; ++i) {
                        add("─");
                    }
                }
            }
        }
        // Done last, because the cell contents were read from this text and the inner runs from
        // the old list until now.
        visible().resize(table.begin);
        visible() += laid;
        document.characters = table.beginChar + laidChars;
        // Drops the runs inside the table but keeps its own, which stands just before firstRun and
        // is still open.
        document.spans.resize(table.firstRun);
        for (MarkdownRun& run : runs) {
            document.spans.push_back(std::move(run));
        }
    }
};

MarkdownDocument MarkdownDocument::parse(std::string_view markdown) {
    std::string valid;
    // The replacement is held in a local that lives until the parse is over, since both md4c and
    // the builder keep views of it.
    if (!g_utf8_validate_len(markdown.data(), markdown.size(), nullptr)) {
        g_autofree gchar* made = g_utf8_make_valid(markdown.data(), static_cast<gssize>(markdown.size()));
        valid = made;
        markdown = valid;
    }
    MD_PARSER parser{};
    // Tables, strikethrough and task lists are switched on; raw HTML is not recognized and comes
    // through as ordinary text.
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_NOHTML;
    parser.enter_block = &MarkdownBuilder::enterBlock;
    parser.leave_block = &MarkdownBuilder::leaveBlock;
    parser.enter_span = &MarkdownBuilder::enterSpan;
    parser.leave_span = &MarkdownBuilder::leaveSpan;
    parser.text = &MarkdownBuilder::text;
    MarkdownBuilder builder;
    builder.source = markdown;
    // md4c takes a 32-bit size, so a longer input is cut at that limit instead of wrapping round
    // to a small number.
    md_parse(markdown.data(), static_cast<MD_SIZE>(std::min<std::size_t>(markdown.size(), UINT32_MAX)), &parser,
             &builder);
    return std::move(builder.document);
}

// Adds another document after an empty line, as if between two blocks. An empty one is left out,
// so it brings no extra line feeds.
void MarkdownDocument::append(const MarkdownDocument& next) {
    if (next.empty()) {
        return;
    }
    std::size_t shift = visible.size();
    std::size_t shiftChars = characters;
    if (!visible.empty()) {
        visible += "\n\n";
        // The separator is two bytes and two characters. After a text of 5 bytes, a run from 0 to
        // 4 in the added document becomes 7 to 11.
        shift += 2;
        shiftChars += 2;
    }
    visible += next.visible;
    characters = shiftChars + next.characters;
    spans.reserve(spans.size() + next.spans.size());
    // Works on a copy of the run, because the added document must stay unchanged.
    for (MarkdownRun run : next.spans) {
        run.begin += shift;
        run.end += shift;
        run.beginChar += shiftChars;
        run.endChar += shiftChars;
        spans.push_back(std::move(run));
    }
}
