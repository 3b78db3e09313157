// Answers drawn as formatted text in the real window: code blocks with Copy, a streamed answer that ends as the
// whole text draws, the switch that shows the raw text, and the raw text as the next request's context.
#include "TextWorkflowSupport.h"

#include "layout/CodeBlockView.h"
#include "layout/FormattedText.h"
#include "settings/AppSettings.h"
#include "settings/SettingsAdvancedPage.h"
#include "support/BufferDescription.h"
#include "support/StreamingReplies.h"

#include <gdkmm/clipboard.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace parlavox_test;

namespace {

// No newline at the end: the one before the closing fence belongs to the fence, so the block's
// code must come back without it.
const std::string firstCode = "#include <cstdio>\n\nint main() {\n    std::puts(\"one\");\n}";
// Holds what a careless copy would lose: a tab, letters of several bytes, two trailing spaces and
// an empty last line. In the answer it is followed by one more newline and the fence, so of the
// three newlines there two belong to the code.
const std::string secondCode = "def greet(name):\n\treturn f\"zażółć {name} 你好\"  \n\n";
const std::string programmerAnswer = "## Review\n\nTwo **changes**:\n\n```cpp\n" + firstCode +
                                     "\n```\n\nand\n\n```python\n" + secondCode +
                                     "\n```\n\nSee [the guide](https://example.org/guide).";

// Depth first through the widget tree. A block that is found is not searched further, and the
// order is that of the widgets, which need not be the order of the text.
void collectCodeBlocks(Gtk::Widget& parent, std::vector<CodeBlockView*>& found) {
    for (Gtk::Widget* child = parent.get_first_child(); child != nullptr; child = child->get_next_sibling()) {
        if (auto* block = dynamic_cast<CodeBlockView*>(child)) {
            found.push_back(block);
        } else {
            collectCodeBlocks(*child, found);
        }
    }
}

} // namespace

class FormattedAnswersTest : public TextWorkflowFixture {
protected:
    // Both switches are put back to on here rather than at the end of a test, because a failed
    // ASSERT leaves the test body early and would skip a reset written there.
    void TearDown() override {
        config.setShowFormattedAnswers(true);
        config.setStreamAnswers(true);
        TextWorkflowFixture::TearDown();
    }

    // The code blocks a pane shows, in the order of the text.
    std::vector<CodeBlockView*> codeBlocksIn(std::string_view pane) {
        std::vector<CodeBlockView*> found;
        collectCodeBlocks(textView(pane), found);
        auto buffer = textView(pane).get_buffer();
        // Finds a block's place by walking the buffer to the child anchor that holds the widget
        // and taking that character offset. A block without an anchor gets -1 and sorts first.
        const auto place = [&](CodeBlockView* block) {
            for (auto iter = buffer->begin(); !iter.is_end(); iter.forward_char()) {
                if (auto anchor = iter.get_child_anchor()) {
                    for (Gtk::Widget* widget : anchor->get_widgets()) {
                        if (widget == block) {
                            return iter.get_offset();
                        }
                    }
                }
            }
            return -1;
        };
        std::sort(found.begin(), found.end(), [&](auto* a, auto* b) { return place(a) < place(b); });
        return found;
    }

    std::string clipboardText() {
        // Empty until the read has finished, so that an empty clipboard text can be told from an
        // answer still to come. The read completes on the main loop, which iterateUntil has to
        // run.
        std::optional<std::string> copied;
        window->get_clipboard()->read_text_async([&](Glib::RefPtr<Gio::AsyncResult>& result) {
            copied = window->get_clipboard()->read_text_finish(result).raw();
        });
        EXPECT_TRUE(iterateUntil([&] { return copied.has_value(); }));
        return copied.value_or("");
    }

    // What the same text gives drawn whole into a view of its own.
    std::string wholeDrawing(const std::string& markdown) {
        Gtk::TextView view;
        std::string description;
        {
            // The inner scope ends the drawing before its view goes, since it was built on that
            // view. The buffer is described while the drawing still exists.
            FormattedText drawn(view, AppTexts(), 0);
            drawn.setText(markdown);
            description = describeBuffer(view.get_buffer());
        }
        return description;
    }
};

TEST_F(FormattedAnswersTest, ProgrammerAnswerShowsItsCodeBlocksAndCopiesTheSecondExactly) {
    answerWith(programmerAnswer, "");
    openWindow();
    selectRole("programmer");
    typeAndWaitFor("scrolledwindowUserMessage", "Review this, **please**");
    submitAndWait();
    settle();

    const std::string shown = history();
    // The markers are gone from the answer; the user's entry stays as typed.
    EXPECT_NE(shown.find("Review this, **please**"), std::string::npos);
    EXPECT_EQ(shown.find("## Review"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("```"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Two changes:"), std::string::npos) << shown;
    auto buffer = textView("scrolledwindowChatHistory").get_buffer();
    // get_slice, unlike get_text, keeps one character for each embedded widget, so offsets counted
    // in this string match those of the buffer.
    const std::string all = buffer->get_slice(buffer->begin(), buffer->end()).raw();
    // find counts bytes but the buffer counts characters: "ż" is two bytes and one character. The
    // newline in the search text keeps the user's own "Review this" from matching.
    const auto heading = buffer->get_iter_at_offset(
        static_cast<int>(g_utf8_pointer_to_offset(all.data(), all.data() + all.find("Review\n"))));
    EXPECT_TRUE(heading.has_tag(buffer->get_tag_table()->lookup("md-h2")));

    const auto blocks = codeBlocksIn("scrolledwindowChatHistory");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]->code(), firstCode);
    EXPECT_EQ(blocks[1]->code(), secondCode);
    // A known text first, so that a Copy button that did nothing would leave "before" and fail the
    // comparison.
    window->get_clipboard()->set_text("before");
    bool clicked = false;
    blocks[1]->copyButton().signal_clicked().connect([&] { clicked = true; });
    // A GTK button may emit clicked only after activate() has returned, so the main loop runs
    // until the handler above has seen it, and the clipboard is read after that.
    blocks[1]->copyButton().activate();
    ASSERT_TRUE(iterateUntil([&] { return clicked; }));
    EXPECT_EQ(clipboardText(), secondCode);
    EXPECT_EQ(blocks[1]->copyButton().get_accessible_role(), Gtk::Accessible::Role::BUTTON);

    // A copied selection is the text as shown, the code blocks' code included.
    auto& view = textView("scrolledwindowChatHistory");
    view.get_buffer()->select_range(view.get_buffer()->begin(), view.get_buffer()->end());
    g_signal_emit_by_name(view.gobj(), "copy-clipboard");
    const std::string copied = clipboardText();
    // Each block is set off by an empty line on both sides. The second code brings its own two
    // newlines, so four stand before "See the guide."; the link leaves only its label.
    EXPECT_NE(copied.find("Two changes:\n\n" + firstCode + "\n\nand\n\n" + secondCode + "\n\nSee the guide."),
              std::string::npos)
        << copied;
    EXPECT_EQ(copied.find(MarkdownDocument::objectMark), std::string::npos);
}

TEST_F(FormattedAnswersTest, StreamedTeacherAnswerEndsAsTheWholeTextDraws) {
    // Heading, table, nested list and code fence are the parts whose look can change as more text
    // arrives: a table row or a fence means little until the lines after it are there.
    const std::string blackboard = "# Tenses\n\n| Tense | Form |\n|---|---|\n| present perfect | have + "
                                   "participle |\n\n1. first\n   - nested *detail*\n\n```text\nI have lived here.\n";
    const std::string explanation = "Use it when **the result** matters now; see [more](https://example.org).";
    const std::string blackboardWhole = blackboard + "```";
    config.setStreamAnswers(true);
    // The reply has to carry the id found in the request, so it is built for each request instead
    // of being fixed beforehand.
    server.setHandler(chatPathOf("openai", "gpt-4.1", true), [&](const RecordedRequest& request) {
        const std::string id = tagIdIn(request.body);
        const std::string reply = taggedReply(id, blackboardWhole, explanation);
        return streamedTextReply("openai", reply, std::chrono::milliseconds(0));
    });
    openWindow();
    selectRole("teacher");
    typeAndWaitFor("scrolledwindowUserMessage", "When?");
    submitAndWait();
    settle();

    EXPECT_EQ(describeBuffer(textView("scrolledwindowBlackboard").get_buffer()), wholeDrawing(blackboardWhole));
    EXPECT_EQ(describeBuffer(textView("scrolledwindowTeacherExplanation").get_buffer()), wholeDrawing(explanation));
    // Exactly one: a block left behind by an earlier drawing of the unfinished text would be
    // counted too.
    EXPECT_EQ(codeBlocksIn("scrolledwindowBlackboard").size(), 1u);
}

TEST_F(FormattedAnswersTest, SwitchedOffShowsTheRawTextAndTheContextIsAlwaysRaw) {
    answerWith(programmerAnswer, "");
    openWindow();
    selectRole("programmer");
    // With the context on, the second request carries the first exchange, which is what the end of
    // the test reads.
    widget<Gtk::CheckButton>("checkbuttonChatContext").set_active(true);
    typeAndWaitFor("scrolledwindowUserMessage", "First");
    submitAndWait();
    settle();
    // Formatted to begin with; otherwise finding the raw text later would not prove that the
    // switch did anything.
    ASSERT_EQ(history().find("```cpp"), std::string::npos);

    ASSERT_TRUE(window->activate_action("win.settings"));
    settle();
    AppSettings& settings = window->getSettingsDialog();
    auto& page = settings.getAdvancedPage();
    ASSERT_TRUE(page.checkbuttonShowFormatted.get_active());
    page.checkbuttonShowFormatted.set_active(false);
    settle();
    settings.hide();
    // The answer already on screen is drawn again as raw text, without a new request.
    EXPECT_NE(history().find(programmerAnswer), std::string::npos) << history();
    EXPECT_TRUE(codeBlocksIn("scrolledwindowChatHistory").empty());
    EXPECT_EQ(config.getShowFormattedAnswers(), false);

    // On again: formatted, and the next request carries the answer as the model wrote it.
    page.checkbuttonShowFormatted.set_active(true);
    settle();
    EXPECT_EQ(codeBlocksIn("scrolledwindowChatHistory").size(), 2u);
    typeAndWaitFor("scrolledwindowUserMessage", "Second");
    submitAndWait();
    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 2u);
    const std::string body = requests.back().body;
    std::string expectedRaw;
    {
        // The body is parsed because JSON escapes newlines and quotes: the answer's "one" stands
        // there as \"one\", so a search in the raw body would miss it. The parser owns the string,
        // which is copied before the parser is released.
        JsonParser* parser = json_parser_new();
        ASSERT_TRUE(json_parser_load_from_data(parser, body.data(), static_cast<gssize>(body.size()), nullptr));
        JsonArray* messages =
            json_object_get_array_member(json_node_get_object(json_parser_get_root(parser)), "messages");
        expectedRaw = json_object_get_string_member(json_array_get_object_element(messages, 0), "content");
        g_object_unref(parser);
    }
    EXPECT_NE(expectedRaw.find(programmerAnswer), std::string::npos) << expectedRaw;
}
