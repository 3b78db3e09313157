#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class MarkdownKind {
    Heading, // level: 1 to 6
    Emphasis,
    Strong,
    Strikethrough,
    InlineCode,
    BlockQuote, // level: nesting depth, 1 outermost
    ListItem,   // level: nesting depth, 1 outermost; the item's marker is part of the run
    Rule,       // one object mark
    Table,      // the whole table, cells padded to aligned columns
    TableCell,  // align; header for the first row
    Link,       // url
    CodeBlock,  // one object mark; language and code
};

enum class MarkdownAlign { Default, Left, Center, Right };

// A span of the visible text drawn one way. Offsets are given twice: in bytes of the text and in characters (what a
// text buffer counts).
struct MarkdownRun {
    MarkdownKind kind = MarkdownKind::Emphasis;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t beginChar = 0;
    std::size_t endChar = 0;
    int level = 0;
    MarkdownAlign align = MarkdownAlign::Default;
    bool header = false;
    std::string url;
    std::string language;
    std::string code; // the lines between the fences, byte for byte, without the line feed that ends the last

    bool operator==(const MarkdownRun&) const = default;
};

// Markdown (CommonMark with tables, strikethrough and task lists) taken apart into the text a reader sees, with the
// markers gone, and the runs that say how each span is drawn. Raw HTML is never interpreted: it stays text. A code
// block or a rule stands in the text as one U+FFFC (the object replacement character), where a view puts a widget.
// Top-level blocks are separated by one empty line; the text neither starts nor ends with a line feed.
class MarkdownDocument {
public:
    static constexpr std::string_view objectMark = "\xEF\xBF\xBC";

    // Invalid UTF-8 is made valid first (every bad byte becomes U+FFFD).
    static MarkdownDocument parse(std::string_view markdown);

    const std::string& text() const { return visible; }
    const std::vector<MarkdownRun>& runs() const { return spans; }
    std::size_t characterCount() const { return characters; }
    bool empty() const { return visible.empty(); }

    // Adds the next top-level blocks, as parsing both texts as one gives when the second starts a new block after
    // an empty line.
    void append(const MarkdownDocument& next);

    bool operator==(const MarkdownDocument&) const = default;

private:
    friend class MarkdownBuilder;

    std::string visible;
    std::size_t characters = 0;
    std::vector<MarkdownRun> spans; // ordered by begin, an enclosing run before the runs inside it
};
