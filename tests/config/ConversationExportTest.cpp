// A conversation written out as Markdown or plain text, compared with the whole expected file, and its default name.
#include "config/ConversationExport.h"
#include "text/AppTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One exchange for each outcome: answered, failed, cut off and stopped. The last has no answer at
// all.
Conversation sample() {
    Conversation conversation;
    conversation.id = 3;
    conversation.role = AiRole::Programmer;
    conversation.started = "2026-03-07T14:05:09+01:00";
    // The values are given by position: after the outcome come the flag for being closed while
    // streaming, the output file, the answer's time, the language and the attachments. A field
    // added in the middle of the struct would shift them.
    conversation.exchanges = {
        {1,
         "2026-03-07T14:05:09+01:00",
         "GPT-4o",
         "Why does this crash?\n```cpp\nint* p = nullptr;\n```",
         "Because `p` is null.\n\n# Fix\n\n* check it first",
         "",
         ExchangeOutcome::Answered,
         false,
         "",
         "",
         0,
         {}},
        {2,
         "2026-03-07T14:06:00+01:00",
         "GPT-4o",
         "And now?",
         "Invalid API key.",
         "",
         ExchangeOutcome::Failed,
         false,
         "",
         "",
         0,
         {}},
        {3,
         "2026-03-07T14:07:00+01:00",
         "Claude",
         "Longer, please",
         "It starts",
         "",
         ExchangeOutcome::CutOff,
         true,
         "",
         "",
         0,
         {}},
        {4, "2026-03-07T14:08:00+01:00", "Claude", "Stop", "", "", ExchangeOutcome::Stopped, false, "", "", 0, {}},
    };
    return conversation;
}

TEST(ConversationExport, MarkdownAndPlainTextAreWrittenAsExpected) {
    const AppTexts texts;
    // The exporter gets its labels through this function and does not choose a language itself;
    // here index 0 is used throughout. texts is captured by reference and has to outlive the
    // calls.
    const auto english = [&](const std::string& key) { return texts.getText(0, key); };

    // The opposite of the sample: no answer, but an explanation and an output file, so the Answer
    // heading must be missing and the other two present.
    Conversation withFile;
    withFile.role = AiRole::ImageGeneration;
    withFile.started = "2026-03-08T09:00:00Z";
    withFile.exchanges = {{1,
                           "2026-03-08T09:00:00Z",
                           "gpt-image-1",
                           "A fox",
                           "",
                           "Drawn in watercolour",
                           ExchangeOutcome::Answered,
                           false,
                           "/home/u/Pictures/fox.png",
                           "",
                           0,
                           {}}};

    // User text is quoted line by line, so its code block stays inside the quote, while the answer
    // is copied as it is and its "# Fix" remains a heading. An outcome line appears only for
    // exchanges that were not simply answered. Times keep their own offset: "14:05:09+01:00"
    // becomes "14:05:09 +01:00", and "Z" becomes "+00:00".
    const struct {
        Conversation conversation;
        ConversationExport::Format format;
        const char* expected;
    } cases[] = {
        {sample(), ConversationExport::Format::Markdown,
         "# Programmer — 2026-03-07 14:05:09 +01:00\n\n"
         "## 2026-03-07 14:05:09 +01:00 · GPT-4o\n\n"
         "**User**\n\n> Why does this crash?\n> ```cpp\n> int* p = nullptr;\n> ```\n\n"
         "**Answer**\n\nBecause `p` is null.\n\n# Fix\n\n* check it first\n\n"
         "## 2026-03-07 14:06:00 +01:00 · GPT-4o\n\n**Failed**\n\n"
         "**User**\n\n> And now?\n\n**Answer**\n\nInvalid API key.\n\n"
         "## 2026-03-07 14:07:00 +01:00 · Claude\n\n**Cut off: the program was closed**\n\n"
         "**User**\n\n> Longer, please\n\n**Answer**\n\nIt starts\n\n"
         "## 2026-03-07 14:08:00 +01:00 · Claude\n\n**Stopped**\n\n**User**\n\n> Stop\n\n"},
        {withFile, ConversationExport::Format::PlainText,
         "Image Generation — 2026-03-08 09:00:00 +00:00\n\n"
         "=== 2026-03-08 09:00:00 +00:00 · gpt-image-1 ===\n\n"
         "User:\n\nA fox\n\nExplanation:\n\nDrawn in watercolour\n\nFile:\n\n/home/u/Pictures/fox.png\n\n"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(ConversationExport::write(each.conversation, each.format, english), each.expected);
    }
}

TEST(ConversationExport, AttachmentsAreListedByNameAfterTheUserText) {
    const AppTexts texts;
    const auto english = [&](const std::string& key) { return texts.getText(0, key); };
    using Kind = ExchangeAttachment::Kind;
    Conversation conversation;
    conversation.role = AiRole::Writer;
    conversation.started = "2026-03-09T10:00:00Z";
    // The first exchange has both text and files, the second only a file, which decides whether a
    // blank line comes before the list.
    conversation.exchanges = {
        {1,
         "2026-03-09T10:00:00Z",
         "Claude",
         "What is this?",
         "A dialog.",
         "",
         ExchangeOutcome::Answered,
         false,
         "",
         "",
         0,
         {{Kind::Picture, "screenshot.png"}, {Kind::Document, "contract.pdf"}}},
        // Files alone, without a word.
        {2,
         "2026-03-09T10:01:00Z",
         "Claude",
         "",
         "Notes.",
         "",
         ExchangeOutcome::Answered,
         false,
         "",
         "",
         0,
         {{Kind::File, "notes.txt"}}},
    };
    // The blank line between text and list is written as "> " so that the Markdown quote does not
    // break in two. With no text, the list starts the quote directly.
    EXPECT_EQ(ConversationExport::write(conversation, ConversationExport::Format::Markdown, english),
              "# Writer — 2026-03-09 10:00:00 +00:00\n\n"
              "## 2026-03-09 10:00:00 +00:00 · Claude\n\n"
              "**User**\n\n> What is this?\n> \n> [picture: screenshot.png]\n> [document: contract.pdf]\n\n"
              "**Answer**\n\nA dialog.\n\n"
              "## 2026-03-09 10:01:00 +00:00 · Claude\n\n"
              "**User**\n\n> [file: notes.txt]\n\n**Answer**\n\nNotes.\n\n");
    // Plain text has no quote marks, so the separating line is really empty.
    EXPECT_EQ(ConversationExport::write(conversation, ConversationExport::Format::PlainText, english),
              "Writer — 2026-03-09 10:00:00 +00:00\n\n"
              "=== 2026-03-09 10:00:00 +00:00 · Claude ===\n\n"
              "User:\n\nWhat is this?\n\n[picture: screenshot.png]\n[document: contract.pdf]\n\n"
              "Answer:\n\nA dialog.\n\n"
              "=== 2026-03-09 10:01:00 +00:00 · Claude ===\n\n"
              "User:\n\n[file: notes.txt]\n\nAnswer:\n\nNotes.\n\n");
}

TEST(ConversationExport, DefaultNameIsRoleAndStartDate) {
    Conversation conversation = sample();
    // The conversation has a start of its own, so the time passed last is not needed. Only the
    // date of "2026-03-07T14:05:09+01:00" goes into the name.
    EXPECT_EQ(ConversationExport::defaultFileName(conversation, ConversationExport::Format::Markdown, ""),
              "programmer-2026-03-07.md");
    // Without a start, the time passed in supplies the date.
    conversation.started = "";
    conversation.role = AiRole::WritingHelper;
    // The date is taken as written, without conversion: 23:59 at -08:00 is already 1 January in
    // UTC, but the name keeps 2026-12-31. The role appears in lower case with an underscore, not
    // as the title shown in an export.
    EXPECT_EQ(ConversationExport::defaultFileName(conversation, ConversationExport::Format::PlainText,
                                                  "2026-12-31T23:59:00-08:00"),
              "writing_helper-2026-12-31.txt");
}

} // namespace
