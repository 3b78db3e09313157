/*
 * Tests the Markdown parser by its visible text and the runs laid over it, and the block scanner
 * by the offset it reports for text that is still growing. Each run is turned into one readable
 * line, so a case can list its expected runs as strings. The scanner test also ties both together:
 * parsing a text in two parts at the reported offset and appending them must equal parsing it
 * whole.
 */
#include "text/MarkdownDocument.h"
#include "text/MarkdownBlockScanner.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes a run as kind, level, alignment, header mark and quoted text, then the address of a link
// or the language and code of a block. Parts that are unset are left out, as in "h1 'Title'" or
// "cell left header 'Name '".
std::string describe(const MarkdownRun& run, const std::string& text) {
    // Both tables are indexed by the enum's numeric value, so their order must follow MarkdownKind
    // and the alignment enum; a new enumerator needs its entry at the same place.
    static const char* names[] = {"h",    "em",   "strong", "strike", "code", "quote",
                                  "item", "rule", "table",  "cell",   "link", "block"};
    static const char* aligns[] = {"", " left", " center", " right"};
    std::string line = names[static_cast<int>(run.kind)];
    if (run.level > 0) {
        line += std::to_string(run.level);
    }
    line += aligns[static_cast<int>(run.align)];
    line += run.header ? " header" : "";
    // begin and end are byte offsets, with end one past the last byte.
    line += " '" + text.substr(run.begin, run.end - run.begin) + "'";
    line += run.url.empty() ? "" : " -> " + run.url;
    if (run.kind == MarkdownKind::CodeBlock) {
        line += " [" + run.language + "] " + run.code;
    }
    return line;
}

TEST(MarkdownDocument, EveryConstructBecomesVisibleTextAndRuns) {
    struct Case {
        std::string markdown;
        std::string text;
        std::vector<std::string> runs;
    };
    // Stands in the visible text where a rule or code block goes; the code itself is kept in the
    // run.
    const std::string mark(MarkdownDocument::objectMark);
    // Runs are listed by where they begin, with an enclosing run before the ones inside it: the
    // table before its cells, a cell before its emphasis. The case with an explicit length of 13
    // needs it to keep its zero byte, at which a plain literal would end.
    const Case cases[] = {
        {"# Title\n\nSome *em*, **strong**, ~~gone~~ and `x = 1`.\nNext line.\n\n###### Small",
         "Title\n\nSome em, strong, gone and x = 1.\nNext line.\n\nSmall",
         {"h1 'Title'", "em 'em'", "strong 'strong'", "strike 'gone'", "code 'x = 1'", "h6 'Small'"}},
        {"> quoted\n> > deeper", "quoted\n\ndeeper", {"quote1 'quoted\n\ndeeper'", "quote2 'deeper'"}},
        {"- one\n- two\n  1. first\n  2. second\n- [x] done\n- [ ] open",
         "• one\n• two\n1. first\n2. second\n☑ done\n☐ open",
         {"item1 '• one'", "item1 '• two\n1. first\n2. second'", "item2 '1. first'", "item2 '2. second'",
          "item1 '☑ done'", "item1 '☐ open'"}},
        // A loose list keeps an empty line between the blocks of its items.
        {"3) a\n\n4) b\n   - deep",
         "3) a\n\n4) b\n\n◦ deep",
         {"item1 '3) a'", "item1 '4) b\n\n◦ deep'", "item2 '◦ deep'"}},
        {"above\n\n---\n\nbelow", "above\n\n" + mark + "\n\nbelow", {"rule '" + mark + "'"}},
        // A ragged row is filled up; columns are padded as aligned.
        {"| Name | Qty | Note |\n|:--|--:|:-:|\n| apple | 3 | *ok* |\n| kiwi |",
         "Name  │ Qty │ Note\n──────┼─────┼─────\napple │   3 │  ok \nkiwi  │     │     ",
         {"table 'Name  │ Qty │ Note\n──────┼─────┼─────\napple │   3 │  ok \nkiwi  │     │     '",
          "cell left header 'Name '", "cell right header 'Qty'", "cell center header 'Note'", "cell left 'apple'",
          "cell right '  3'", "cell center ' ok '", "em 'ok'", "cell left 'kiwi '", "cell right '   '",
          "cell center '    '"}},
        {"[site](https://example.org/?a=1&amp;b=2) and [mail](mailto:a@b.c) ![pic](http://img/p.png)",
         "site and mail pic",
         {"link 'site' -> https://example.org/?a=1&b=2", "link 'mail' -> mailto:a@b.c",
          "link 'pic' -> http://img/p.png"}},
        // The code is kept byte for byte, blank lines and trailing blanks included; an unclosed fence runs to the end.
        {"```python\nprint(1)  \n\n  x\n```\n\n    indented\n\n```js\nlet x",
         mark + "\n\n" + mark + "\n\n" + mark,
         {"block '" + mark + "' [python] print(1)  \n\n  x", "block '" + mark + "' [] indented",
          "block '" + mark + "' [js] let x"}},
        {"~~~no-such-language\nx\n~~~", mark, {"block '" + mark + "' [no-such-language] x"}},
        // Tabs stay tabs (md4c hands indentation over as spaces), inside a list item too.
        {"```make\nall:\n\tcc  -o x x.c\n```\n\n- item\n\n  ```\n  \t\tdeep\n  ```",
         mark + "\n\n• item\n\n" + mark,
         {"block '" + mark + "' [make] all:\n\tcc  -o x x.c", "item1 '• item\n\n" + mark + "'",
          "block '" + mark + "' [] \t\tdeep"}},
        // HTML is never interpreted; entities are.
        {"<script>alert(1)</script>\n\n<b>bold</b> &amp; &#x41; &#0; &nosuch;",
         "<script>alert(1)</script>\n\n<b>bold</b> & A \uFFFD &nosuch;",
         {}},
        {"**open *em `tick [link](", "**open *em `tick [link](", {}},
        {std::string("ok \xff\xfe end\0*x*", 13), "ok \uFFFD\uFFFD end\uFFFDx", {"em 'x'"}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        const MarkdownDocument document = MarkdownDocument::parse(c.markdown);
        EXPECT_EQ(document.text(), c.text) << c.markdown;
        std::vector<std::string> runs;
        for (const MarkdownRun& run : document.runs()) {
            // These two checks stop the test before describe cuts the text, as substr throws when
            // begin lies past the end.
            ASSERT_LE(run.begin, run.end) << c.markdown;
            ASSERT_LE(run.end, document.text().size()) << c.markdown;
            // Character offsets must agree with the byte offsets. In "• one\n• two" the second
            // item begins at byte 8 but character 6, because the bullet takes three bytes.
            EXPECT_EQ(static_cast<glong>(run.beginChar),
                      g_utf8_strlen(document.text().data(), static_cast<gssize>(run.begin)));
            EXPECT_EQ(static_cast<glong>(run.endChar),
                      g_utf8_strlen(document.text().data(), static_cast<gssize>(run.end)));
            runs.push_back(describe(run, document.text()));
        }
        EXPECT_EQ(runs, c.runs) << c.markdown;
        // With -1 the count stops at a zero byte, so this also fails if one is left in the visible
        // text.
        EXPECT_EQ(static_cast<glong>(document.characterCount()), g_utf8_strlen(document.text().data(), -1))
            << c.markdown;
    }
}

// A block found safe parses the same on its own, and nothing after it reaches back; everything else is not safe.
TEST(MarkdownBlockScanner, FindsTheLastBlockNothingLaterCanChange) {
    struct Case {
        std::string text;
        // Byte offset where the last safe block begins, or 0 when there is none to split off.
        std::size_t blockStart;
        bool references;
    };
    // In the first case "para\n\n" takes 6 bytes, so "next" begins at 6. A list or an indented
    // block at the end gives 0, and an empty line inside a fence does not end the block. A shorter
    // or different fence inside "~~~~" does not close it, so "y" is found at 18.
    const Case cases[] = {
        {"para\n\nnext\n", 6, false},
        {"para\n\nnext", 0, false}, // the line is not complete
        {"para\n\n- item\n", 0, false},
        {"- a\n\n  more\n\nafter\n", 13, false},
        {"```\ncode\n\nstill code\n```\n\nafter\n", 26, false},
        {"~~~~\n```\n\nx\n~~~~\n\ny\n", 18, false},
        {"para\n\n[ref]: http://x\n\nnext\n", 23, true},
        {"para\n\n    indented\n", 0, false},
    };
    for (const Case& c : cases) {
        MarkdownBlockScanner scanner;
        // Scans half of the text and then all of it from the start, as when text arrives in
        // pieces. "para\n\nnext\n" has 11 bytes, so the first call sees "para\n". The cut may fall
        // inside a line or a fence and must not change the result.
        scanner.scan(c.text.substr(0, c.text.size() / 2));
        scanner.scan(c.text);
        EXPECT_EQ(scanner.lastBlockStart(), c.blockStart) << c.text;
        EXPECT_EQ(scanner.referencesPossible(), c.references) << c.text;
        // Skipped where link references are possible, since a definition in one part can change
        // links in the other, and where offset 0 leaves nothing to split.
        if (!c.references && c.blockStart > 0) {
            MarkdownDocument joined = MarkdownDocument::parse(c.text.substr(0, c.blockStart));
            joined.append(MarkdownDocument::parse(c.text.substr(c.blockStart)));
            EXPECT_EQ(joined, MarkdownDocument::parse(c.text)) << c.text;
        }
    }
}

} // namespace
