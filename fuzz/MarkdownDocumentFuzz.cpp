// Markdown document building: never throws, every run lies inside the visible text with its character offsets
// matching its byte offsets, runs are ordered, and a block the streaming renderer settles stays settled.
#include "FuzzSupport.h"

#include "text/MarkdownBlockScanner.h"
#include "text/MarkdownDocument.h"

#include <glib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const uint8_t cutAt = input.byte();
    const std::string markdown = input.remainder();
    const MarkdownDocument document = MarkdownDocument::parse(markdown);
    const std::string& text = document.text();
    fuzz::check(g_utf8_validate_len(text.data(), text.size(), nullptr), "the visible text is valid UTF-8");
    std::size_t previous = 0;
    for (const MarkdownRun& run : document.runs()) {
        fuzz::check(run.begin <= run.end && run.end <= text.size(), "a run lies inside the text");
        fuzz::check(run.begin >= previous, "runs are ordered by where they begin");
        previous = run.begin;
        fuzz::check(
            run.beginChar == static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(run.begin))) &&
                run.endChar == static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(run.end))),
            "character offsets match byte offsets");
        fuzz::check(g_utf8_validate_len(run.code.data(), run.code.size(), nullptr), "code is valid UTF-8");
    }
    fuzz::check(document.characterCount() ==
                    static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size()))),
                "the character count matches the text");

    // Streaming: the finder has seen the answer up to a cut. Where the block it found joins to the whole of what
    // has arrived (the renderer checks this before it settles the block), it must join to the whole of any answer
    // that goes on from there: nothing later may reach back.
    const std::size_t cut = markdown.empty() ? 0 : cutAt % (markdown.size() + 1);
    const std::string_view arrived = std::string_view(markdown).substr(0, cut);
    MarkdownBlockScanner scanner;
    scanner.scan(arrived);
    const std::size_t start = scanner.lastBlockStart();
    const auto joinsAt = [start](std::string_view text) {
        MarkdownDocument joined = MarkdownDocument::parse(text.substr(0, start));
        joined.append(MarkdownDocument::parse(text.substr(start)));
        return joined == MarkdownDocument::parse(text);
    };
    if (start > 0 && !scanner.referencesPossible() && joinsAt(arrived)) {
        scanner.scan(markdown);
        if (!scanner.referencesPossible()) {
            fuzz::check(joinsAt(markdown), "a settled block joins to the whole of the longer answer");
        }
    }
    return 0;
}
