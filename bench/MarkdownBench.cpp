// A 1 MB Markdown answer in an answer view: drawn formatted as the window draws it (fed in slices) against feeding
// the same text raw (the floor), each measured from the call until GTK's layout has calmed down, with the longest
// main-loop turn on the way; and the longest main-loop step while it
// streams in 4 KB pieces (each append with the turns that follow it). Goals: at most 3 times the floor, no step
// over one frame (16.7 ms). Run inside a display session:
//   scripts/test-session.sh build-bench/bench/MarkdownBench
#include "bench/BenchResult.h"
#include "bench/WindowBench.h"
#include "layout/AnswerView.h"
#include "layout/FormattedText.h"
#include "mainwindow/TextFeeder.h"
#include "text/AppTexts.h"

#include <gtkmm.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using bench::Clock;
using bench::millisecondsBetween;

constexpr std::size_t answerBytes = 1u << 20;
constexpr std::size_t pieceBytes = 4096;

// Sections of about 4 KB as a long programming answer has them: a heading, paragraphs with inline markup, a nested
// list, a table, a quote and one code block.
std::string markdownAnswer(std::size_t size) {
    const std::string paragraph = "Dzień dobry — this paragraph explains **one step** of the change, with *some "
                                  "emphasis*, a `function_call()` and a [reference](https://example.org/docs). ";
    std::string text;
    text.reserve(size + 8192);
    for (int section = 1; text.size() < size; ++section) {
        text += "## Step " + std::to_string(section) + "\n\n";
        for (int p = 0; p < 6; ++p) {
            text += paragraph + paragraph + paragraph + "\n\n";
        }
        text += "- first point with `code`\n- second point\n  - nested *detail*\n  - another\n- third point\n\n";
        text += "| Name | Value | Note |\n|:--|--:|:-:|\n| alpha | 1 | ok |\n| beta | 22 | ~~old~~ |\n\n";
        text += "> A quoted remark that spans a line or two of the answer.\n\n";
        text += "```python\ndef step_" + std::to_string(section) +
                "(items):\n    # keep the list sorted\n    for item in items:\n        print(item)\n"
                "    return sorted(items)\n```\n\n";
        for (int p = 0; p < 4; ++p) {
            text += paragraph + paragraph + "\n\n";
        }
    }
    return text;
}

struct View {
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    Gtk::TextView text;

    View() {
        text.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
        text.set_editable(false);
        scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        scroller.set_child(text);
        window.set_child(scroller);
        window.set_default_size(900, 700);
        window.present();
    }
    ~View() { window.destroy(); }
};

void settle(bench::MainLoopProbe& probe) {
    probe.turnUntilQuiet(std::chrono::milliseconds(300), 5, std::chrono::seconds(60));
}

struct Whole {
    double callMs = 0;
    double calmMs = 0;    // call until the main loop had nothing more to do
    double workMs = 0;    // the call and every main-loop turn that did something until then
    double longestMs = 0; // longest turn after the call
};

template <typename Draw> Whole drawWhole(View& view, Draw draw) {
    bench::MainLoopProbe probe;
    settle(probe);
    probe.reset();
    Whole result;
    const auto start = Clock::now();
    draw(view.text);
    result.callMs = millisecondsBetween(start, Clock::now());
    // GTK lays text out in small steps between frames: the work is over once the loop has had nothing to do for a
    // while, not once its turns got short.
    const auto end = Clock::now() + std::chrono::seconds(60);
    auto lastBusy = Clock::now();
    while (Clock::now() - lastBusy < std::chrono::milliseconds(300) && Clock::now() < end) {
        if (probe.turn()) {
            lastBusy = Clock::now();
        }
    }
    result.longestMs = probe.longestMs;
    result.calmMs = millisecondsBetween(start, lastBusy);
    result.workMs = result.callMs + probe.busyMs;
    return result;
}

} // namespace

int main() {
    return bench::runWindowBench("parlavox-markdown-bench-", []() {
        const std::string answer = markdownAnswer(answerBytes);
        const AppTexts texts;
        std::printf("Markdown answer of %zu bytes\n", answer.size());

        // As the window draws a whole answer: through the feeder, the raw text in its slices (the floor) and the
        // answer in its own, smaller ones.
        Whole floor;
        {
            View view;
            TextFeeder feeder;
            floor = drawWhole(
                view, [&](Gtk::TextView& text) { feeder.append(text.get_buffer(), TextFeeder::share(answer)); });
        }
        Whole formatted;
        {
            // The renderer goes before its view.
            View view;
            AnswerView answers(view.text, texts);
            TextFeeder feeder;
            formatted =
                drawWhole(view, [&](Gtk::TextView&) { feeder.appendAnswer(answers, TextFeeder::share(answer)); });
            answers.forgetFrom(0);
        }
        for (const auto& [name, whole] :
             {std::pair{"raw, fed:      ", &floor}, std::pair{"formatted, fed:", &formatted}}) {
            std::printf("  %s call %.1f ms, work %.1f ms, until calm %.1f ms, longest turn after %.1f ms\n", name,
                        whole->callMs, whole->workMs, whole->calmMs, whole->longestMs);
        }

        // Streaming: each piece is appended, then the loop turns until nothing is ready, as between two events.
        View view;
        // In the window's way: the view's owner makes the code blocks that come into sight.
        AnswerView answers(view.text, texts);
        FormattedText& streamed = answers.addAnswer();
        bench::MainLoopProbe probe;
        settle(probe);
        probe.reset();
        double longestAppend = 0;
        double longestStep = 0;
        for (std::size_t at = 0; at < answer.size(); at += pieceBytes) {
            const auto start = Clock::now();
            streamed.append(answer.substr(at, pieceBytes));
            const double appendMs = millisecondsBetween(start, Clock::now());
            longestAppend = std::max(longestAppend, appendMs);
            longestStep = std::max(longestStep, appendMs);
            while (probe.turn()) {
            }
        }
        const auto finishStart = Clock::now();
        streamed.finish();
        const double finishMs = millisecondsBetween(finishStart, Clock::now());
        const double longestTurnWhileStreaming = probe.longestMs;
        probe.reset();
        settle(probe);
        std::printf("  streamed in %zu-byte pieces: longest append %.1f ms, longest turn %.1f ms, finish %.1f ms, "
                    "longest turn after the end %.1f ms\n",
                    pieceBytes, longestAppend, longestTurnWhileStreaming, finishMs, probe.longestMs);

        bool met = bench::reportRatio("markdown_1mb_draw_work", formatted.workMs, "ms", floor.workMs, 3);
        bench::reportInfo("markdown_1mb_draw_until_calm", formatted.calmMs, "ms", floor.calmMs);
        met = bench::reportBelow("markdown_1mb_draw_longest_turn", std::max(formatted.callMs, formatted.longestMs),
                                 "ms", 16.7) &&
              met;
        bench::reportInfo("plain_1mb_draw_longest_turn", std::max(floor.callMs, floor.longestMs), "ms");
        met = bench::reportBelow("markdown_stream_longest_append", longestStep, "ms", 16.7) && met;
        met = bench::reportBelow("markdown_stream_longest_turn", longestTurnWhileStreaming, "ms", 16.7) && met;
        met = bench::reportBelow("markdown_stream_finish", finishMs, "ms", 16.7) && met;
        bench::reportInfo("markdown_longest_turn_after_stream", probe.longestMs, "ms");
        return met;
    });
}
