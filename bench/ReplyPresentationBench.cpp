// The longest main-loop stall while a 20 MB text reply is presented in the real window, against the same
// measurement with a tiny reply (the floor). Measured from the click until the text is in the views and Submit
// is back, and on until GTK's own layout and drawing have calmed down (2 s without a turn longer than 16 ms).
// Goal: under 100 ms. Run inside a display session:
//   scripts/test-session.sh build-bench/bench/ReplyPresentationBench
#include "bench/BenchResult.h"
#include "bench/WindowBench.h"
#include "support/JsonCompare.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using bench::BenchWindow;
using bench::Clock;

constexpr std::size_t bigReplyBytes = 20u << 20;
constexpr int timeLimitSeconds = 300;

// Paragraphs of about 400 bytes, as a long answer has them.
std::string paragraphs(std::size_t size) {
    const std::string sentence = "Dzień dobry — one sentence of a long answer, wrapped by the view like any other. ";
    std::string text;
    text.reserve(size + 512);
    while (text.size() < size) {
        for (int i = 0; i < 5; ++i) {
            text += sentence;
        }
        text += '\n';
    }
    return text;
}

// Answers every chat request with the current output and explanation.
class FakeProvider {
public:
    parlavox_test::FakeProviderServer server;

    FakeProvider() {
        server.setHandler("/v1/chat/completions", [this](const parlavox_test::RecordedRequest& request) {
            std::shared_ptr<const Answer> current;
            {
                std::lock_guard lock(mutex);
                current = answer;
            }
            const std::string content =
                bench::taggedReply(bench::tagIdIn(request.body), current->output, current->explanation);
            return parlavox_test::jsonReply(R"({"choices":[{"message":{"role":"assistant","content":)" +
                                            parlavox_test::jsonQuoted(content) + "}}]}");
        });
    }

    void answerWith(std::string output, std::string explanation) {
        auto next = std::make_shared<const Answer>(Answer{std::move(output), std::move(explanation)});
        std::lock_guard lock(mutex);
        answer = std::move(next);
    }

private:
    struct Answer {
        std::string output;
        std::string explanation;
    };
    std::mutex mutex;
    std::shared_ptr<const Answer> answer = std::make_shared<const Answer>();
};

struct Measurement {
    double stallMs = 0;   // longest turn from the click until calm
    double presentMs = 0; // click until the text is in the views and Submit is back
    double calmMs = 0;    // click until calm
    double stallUntilPresentedMs = 0;
    double stallAfterMs = 0; // longest turn of GTK's work after the text is in
};

glong characterCount(const std::string& text) {
    return g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
}

// One request in a window emptied beforehand; the answer's output lands in `outputView` (and the history).
Measurement presentOnce(BenchWindow& window, const std::string& outputView, glong outputCharacters) {
    // The program trims the blank ends of what it shows.
    outputCharacters -= 2;
    for (const char* view : {"scrolledwindowAIText", "scrolledwindowAIExplanation", "scrolledwindowChatHistory"}) {
        window.buffer(view)->set_text("");
    }
    window.settle();
    bench::MainLoopProbe probe;
    probe.turnUntilQuiet(std::chrono::milliseconds(500), 16, std::chrono::seconds(60));

    auto history = window.buffer("scrolledwindowChatHistory");
    auto output = window.buffer(outputView);
    probe.reset();
    const auto start = Clock::now();
    window.click("buttonSubmit");
    probe.account(bench::millisecondsBetween(start, Clock::now()));
    const bool presented = probe.turnUntil(
        [&]() {
            return window.sensitive("buttonSubmit") && output->get_char_count() >= outputCharacters &&
                   history->get_char_count() >= outputCharacters;
        },
        std::chrono::seconds(timeLimitSeconds));
    if (!presented) {
        const std::string log = history->get_text(true);
        throw std::runtime_error("the reply was not presented within the time limit; the history ends with: " +
                                 log.substr(log.size() - std::min<std::size_t>(log.size(), 300)));
    }
    Measurement measured;
    measured.presentMs = bench::millisecondsBetween(start, Clock::now());
    measured.stallUntilPresentedMs = probe.longestMs;
    probe.longestMs = 0;
    if (!probe.turnUntilQuiet(std::chrono::seconds(2), 16, std::chrono::seconds(120))) {
        std::fprintf(stderr, "the window did not calm down within 120 s of the reply\n");
    }
    measured.calmMs = bench::millisecondsBetween(start, Clock::now()) - 2000;
    measured.stallAfterMs = probe.longestMs;
    measured.stallMs = std::max(measured.stallUntilPresentedMs, measured.stallAfterMs);
    return measured;
}

struct Series {
    double stallMs;
    double presentMs;
    double calmMs;
    double stallUntilPresentedMs;
    double stallAfterMs;
};

Series presentMany(BenchWindow& window, const std::string& outputView, const std::string& output, int rounds) {
    std::vector<double> stalls, presents, calms, before, after;
    for (int round = 0; round < rounds; ++round) {
        const Measurement measured = presentOnce(window, outputView, characterCount(output));
        stalls.push_back(measured.stallMs);
        presents.push_back(measured.presentMs);
        calms.push_back(measured.calmMs);
        before.push_back(measured.stallUntilPresentedMs);
        after.push_back(measured.stallAfterMs);
    }
    return {bench::medianOf(stalls), bench::medianOf(presents), bench::medianOf(calms), bench::medianOf(before),
            bench::medianOf(after)};
}

// Floor and figure for one role; the output of that role goes into `outputView`.
bool benchRole(FakeProvider& provider, const std::string& role, const std::string& inputView,
               const std::string& outputView, int rounds) {
    BenchWindow window(provider.server, role);
    window.buffer(inputView)->set_text("Please answer.");
    bench::MainLoopProbe probe;
    if (!probe.turnUntil([&]() { return window.sensitive("buttonSubmit"); }, std::chrono::seconds(10))) {
        throw std::runtime_error("Submit did not become sensitive");
    }
    const std::string tinyOutput = "Dzień dobry.";
    provider.answerWith(tinyOutput, "A greeting.");
    const Series tiny = presentMany(window, outputView, tinyOutput, rounds + 2);

    const std::string bigOutput = paragraphs(bigReplyBytes - (1u << 20));
    provider.answerWith(bigOutput, paragraphs(1u << 20));
    const Series big = presentMany(window, outputView, bigOutput, rounds);

    std::printf("%s, 20 MB reply (median of %d) against a tiny reply (median of %d):\n", role.c_str(), rounds,
                rounds + 2);
    std::printf("  longest main-loop stall: %8.1f ms   (tiny reply %6.1f ms)\n", big.stallMs, tiny.stallMs);
    std::printf("    until presented %.1f ms, in GTK's work after it %.1f ms (tiny reply %.1f, %.1f ms)\n",
                big.stallUntilPresentedMs, big.stallAfterMs, tiny.stallUntilPresentedMs, tiny.stallAfterMs);
    std::printf("  click until presented:   %8.1f ms   (tiny reply %6.1f ms)\n", big.presentMs, tiny.presentMs);
    std::printf("  click until calm:        %8.1f ms   (tiny reply %6.1f ms)\n", big.calmMs, tiny.calmMs);
    const bool met = bench::reportBelow("present_20MB_reply_" + role + "_stall", big.stallMs, "ms", 100, tiny.stallMs);
    bench::reportInfo("present_20MB_reply_" + role + "_time", big.presentMs, "ms", tiny.presentMs);
    return met;
}

} // namespace

int main(int argc, char** argv) {
    // Optional: the one role to measure (translator or programmer).
    const std::string only = argc > 1 ? argv[1] : "";
    return bench::runWindowBench("parlavox-present-bench-", [&only]() {
        FakeProvider provider;
        bool met = true;
        if (only.empty() || only == "translator") {
            met &= benchRole(provider, "translator", "scrolledwindowUserText", "scrolledwindowAIText", 3);
        }
        if (only.empty() || only == "programmer") {
            met &= benchRole(provider, "programmer", "scrolledwindowUserMessage", "scrolledwindowChatHistory", 3);
        }
        return met;
    });
}
