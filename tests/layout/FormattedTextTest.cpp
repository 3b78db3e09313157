/*
 * Checks how FormattedText draws Markdown into a Gtk::TextView: the resulting text and tags, the
 * embedded code blocks with their copy button, and the links. The fixture supplies a presented
 * window with the view, at() finds a place in the shown text, and turnUntil() runs the main loop
 * for work that finishes later. The streaming tests draw the same Markdown once whole and once in
 * pieces, then compare the descriptions of both buffers, so the whole drawing serves as the
 * expected result.
 */
#include "layout/FormattedText.h"
#include "layout/CodeBlockView.h"
#include "text/AppTexts.h"

#include "support/BufferDescription.h"

#include <gtest/gtest.h>

#include <gdkmm/clipboard.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <glib.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

// A window with an answer view, as the answer panes have it.
class FormattedTextView : public testing::Test {
protected:
    AppTexts texts;
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    Gtk::TextView view;

    FormattedTextView() {
        view.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
        view.set_editable(false);
        scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        scroller.set_child(view);
        window.set_child(scroller);
        window.set_default_size(500, 400);
        // The copy test activates a button, and GTK acts on activate() only when the button is
        // realized, which needs a window that is up.
        window.present();
    }
    ~FormattedTextView() override { window.destroy(); }

    // Turns the default main context without blocking until done() holds or 5 seconds have passed.
    // Running out of time reports no failure, so the caller has to check the result itself.
    static void turnUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
        }
    }

    // Gives the position of the first occurrence of the piece, so a piece has to be chosen so that
    // its first match is the wanted one.
    Gtk::TextIter at(const std::string& piece) {
        // get_slice() keeps one character for each embedded widget, where get_text() leaves it
        // out; without it, offsets behind a code block would be too small.
        const std::string text = view.get_buffer()->get_slice(view.get_buffer()->begin(), view.get_buffer()->end());
        const std::size_t found = text.find(piece);
        EXPECT_NE(found, std::string::npos) << piece;
        // find() counts bytes but the buffer counts characters: in "• one" the word starts at byte
        // 4 and character 2. A missing piece is clamped to the end of the text, so the test goes
        // on after the failure is recorded.
        return view.get_buffer()->get_iter_at_offset(
            static_cast<int>(g_utf8_pointer_to_offset(text.data(), text.data() + std::min(found, text.size()))));
    }

    static std::string describe(Gtk::TextView& shown) { return parlavox_test::describeBuffer(shown.get_buffer()); }
};

TEST_F(FormattedTextView, DrawsEachConstructWithItsTagsAndPlainWhenSwitchedOff) {
    // This text stands in the buffer before the answer is created; the checks below expect it to
    // stay untagged and unchanged when formatting is switched on and off.
    view.get_buffer()->set_text("You: a question\n");
    FormattedText answer(view, texts, 0);
    const std::string markdown = "# Title\n\nSome *em*, **strong**, ~~gone~~ and `x = 1`. <b>raw</b>\n\n"
                                 "> quoted\n\n- one\n  - nested\n\n| A | B |\n|---|--:|\n| 1 | 2 |\n\n"
                                 "[web](https://example.org) or [other](ftp://example.org)\n\n```python\nprint(1)\n```";
    answer.setText(markdown);
    auto buffer = view.get_buffer();
    const std::string mark(MarkdownDocument::objectMark);
    EXPECT_EQ(buffer->get_slice(buffer->begin(), buffer->end()).raw(),
              "You: a question\nTitle\n\nSome em, strong, gone and x = 1. <b>raw</b>\n\nquoted\n\n• one\n◦ nested\n\n"
              "A │ B\n──┼──\n1 │ 2\n\nweb or other\n\n" +
                  mark);
    struct Expected {
        std::string piece;
        std::string tag;
    };
    const Expected expected[] = {
        {"Title", "md-h1"},          {"em,", "md-em"},       {"strong", "md-strong"},   {"gone", "md-strike"},
        {"x = 1", "md-code"},        {"quoted", "md-quote"}, {"quoted", "md-indent-1"}, {"• one", "md-indent-1"},
        {"◦ nested", "md-indent-2"}, {"A │", "md-table"},    {"A", "md-table-header"},  {"web", "md-link"},
        {"other", "md-link-other"},  {mark, "md-object"},
    };
    for (const Expected& e : expected) {
        auto tag = buffer->get_tag_table()->lookup(e.tag);
        // A missing tag ends the test here, before a null tag could reach has_tag().
        ASSERT_TRUE(tag) << e.tag;
        EXPECT_TRUE(at(e.piece).has_tag(tag)) << e.piece << " " << e.tag;
    }
    EXPECT_FALSE(at("<b>raw").has_tag(buffer->get_tag_table()->lookup("md-strong")));
    EXPECT_TRUE(at("You").get_tags().empty());
    ASSERT_EQ(answer.codeBlockCount(), 1u);
    EXPECT_EQ(answer.codeBlock(0).code(), "print(1)");
    auto anchor = at(mark).get_child_anchor();
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->get_widgets().size(), 1u);
    EXPECT_EQ(answer.codeBlock(0).code(), "print(1)");

    answer.setFormatted(false);
    // Switched off, the view shows the Markdown source exactly as it was passed in, behind the
    // earlier text.
    EXPECT_EQ(buffer->get_text().raw(), "You: a question\n" + markdown);
    EXPECT_TRUE(at("# Title").get_tags().empty());
    answer.setFormatted(true);
    EXPECT_TRUE(at("Title").has_tag(buffer->get_tag_table()->lookup("md-h1")));
}

TEST_F(FormattedTextView, CopyPutsExactlyTheBlocksCodeOnTheClipboard) {
    FormattedText answer(view, texts, 0);
    // A tab, trailing spaces, an empty line and non-ASCII letters would each reveal a copy that
    // trims or re-encodes the code.
    const std::string second = "fn main() {\n\tprintln!(\"zażółć 你好\");  \n\n}";
    answer.setText("First:\n\n```sh\necho one\n```\n\nSecond:\n\n```rust\n" + second + "\n```\n\nDone.");
    ASSERT_EQ(answer.codeBlockCount(), 2u);
    // Known other content makes sure that a match at the end comes from the button.
    window.get_clipboard()->set_text("before");
    // Activating the button presses it the way a key does; it is clicked once the press has been shown.
    bool clicked = false;
    answer.codeBlock(1).copyButton().signal_clicked().connect([&] { clicked = true; });
    answer.codeBlock(1).copyButton().activate();
    turnUntil([&] { return clicked; });
    // Stays empty until the asynchronous read has finished, and an empty optional never equals the
    // expected text.
    std::optional<std::string> copied;
    window.get_clipboard()->read_text_async([&](Glib::RefPtr<Gio::AsyncResult>& result) {
        copied = window.get_clipboard()->read_text_finish(result).raw();
    });
    turnUntil([&] { return copied.has_value(); });
    EXPECT_EQ(copied, second);
}

TEST_F(FormattedTextView, StreamedAnswerEndsEqualToDrawingItWhole) {
    const std::string markdown =
        "## Lekcja: pętle\n\nPętla **for** powtarza kod. Zobacz [dokumentację](https://docs.python.org/3/).\n\n"
        "1. Krok pierwszy\n2. Krok drugi — *ważny*\n\n   Dalszy ciąg kroku.\n\n"
        "```python\nfor i in range(3):\n    print(\"你好\", i)\n\n# koniec\n```\n\n"
        "> Uwaga: ~~stare~~ nowe.\n\n| Pętla | Kiedy |\n|:--|:-:|\n| for | znana liczba |\n| while | warunek |\n\n"
        "---\n\nKoniec ✓ \xf0\x9f\x98\x80 i `kod`.\n\n```\nniedomknięty blok\n";
    Gtk::TextView wholeView;
    FormattedText whole(wholeView, texts, 0);
    whole.setText(markdown);

    FormattedText streamed(view, texts, 0);
    // Sizes count bytes, so a cut can fall inside a marker or a multi-byte character. The first
    // piece is "#" and the second "# Lekcj", which splits the "##" of the heading.
    const std::size_t sizes[] = {1, 7, 2, 13, 5, 64, 3, 31};
    std::size_t at = 0;
    for (std::size_t i = 0; at < markdown.size(); ++i) {
        const std::size_t size = std::min(sizes[i % std::size(sizes)], markdown.size() - at);
        streamed.append(markdown.substr(at, size));
        at += size;
        // Lets pending main loop work run between two pieces, as it would while an answer is
        // arriving.
        g_main_context_iteration(nullptr, FALSE);
    }
    // The last code block has no closing fence, so the streamed view has to match the whole one
    // even while that block is still open, and finish() must not change it.
    EXPECT_EQ(describe(view), describe(wholeView)) << "before the end";
    streamed.finish();
    EXPECT_EQ(describe(view), describe(wholeView));
    ASSERT_EQ(streamed.codeBlockCount(), whole.codeBlockCount());
    for (std::size_t i = 0; i < whole.codeBlockCount(); ++i) {
        EXPECT_EQ(streamed.codeBlock(i).code(), whole.codeBlock(i).code());
    }
    EXPECT_EQ(streamed.rawText(), markdown);
}

TEST_F(FormattedTextView, LongPartsStreamAsTheyComeAndEndAsTheWholeAndHugeAnswersStayRaw) {
    // A 50,000-line code block after a paragraph: the block cannot settle until its fence closes.
    std::string markdown = "Intro with **bold**.\n\n```text\n";
    for (int line = 0; line < 50000; ++line) {
        markdown += "line " + std::to_string(line) + " of the block\n";
    }
    markdown += "```\n\nAfter the *block*.";
    Gtk::TextView wholeView;
    FormattedText whole(wholeView, texts, 0);
    whole.setText(markdown);

    FormattedText streamed(view, texts, 0);
    // The text is about 1.19 million bytes, which makes 291 pieces, appended without a main loop
    // turn in between.
    for (std::size_t at = 0; at < markdown.size(); at += 4096) {
        streamed.append(markdown.substr(at, 4096));
    }
    streamed.finish();
    EXPECT_EQ(describe(view), describe(wholeView));
    ASSERT_EQ(streamed.codeBlockCount(), 1u);
    EXPECT_EQ(streamed.codeBlock(0).code(), whole.codeBlock(0).code());

    // No model writes 5 MB: such an answer is shown as it is, markers and all.
    std::string huge;
    // Each round adds 22 bytes, so the loop stops at 5,242,886 bytes, just 6 above 5 << 20.
    while (huge.size() <= (5u << 20)) {
        huge += "Some **bold** words.\n\n";
    }
    FormattedText large(wholeView, texts, 0);
    large.setText(huge);
    const std::string shown = wholeView.get_buffer()->get_text().raw();
    // wholeView was already used for the long answer above, so only the end of its text is
    // compared.
    EXPECT_TRUE(shown.ends_with(huge));
}

TEST_F(FormattedTextView, OnlyWebLinksAreOpened) {
    FormattedText answer(view, texts, 0);
    std::vector<std::string> opened;
    // The opener just records the address, so the test starts no browser and can check which links
    // got through and in what order.
    answer.setLinkOpener([&](const std::string& url) { opened.push_back(url); });
    answer.setText("[web](https://example.org/a) [file](file:///etc/passwd) [script](javascript:alert(1)) "
                   "[plain](http://example.org/b)");
    EXPECT_FALSE(answer.followLinkAt(at("file")));
    EXPECT_FALSE(answer.followLinkAt(at("script")));
    // The leading space makes this the position just before the link, where there is nothing to
    // follow; "lain" below lies inside the same link.
    EXPECT_FALSE(answer.followLinkAt(at(" plain")));
    EXPECT_TRUE(answer.followLinkAt(at("web")));
    EXPECT_TRUE(answer.followLinkAt(at("lain")));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a", "http://example.org/b"}));
}

} // namespace
