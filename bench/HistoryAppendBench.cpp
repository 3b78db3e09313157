// What appending one ordinary exchange (the request's user entry and the reply's AI entry) to the chat history
// costs in the real window when the history already holds 0, 1, 5 or 10 MB of text. The cost is the main
// loop's work from the click until the answer is in and the window has calmed down again (GTK's layout and
// drawing included). Goal: independent of the history's length, 5 MB at most 1.5 times the empty history.
// Also shown: what a request costs when "Enable context" sends a 5 MB history along.
//   scripts/test-session.sh build-bench/bench/HistoryAppendBench
#include "bench/BenchResult.h"
#include "bench/WindowBench.h"
#include "support/JsonCompare.h"

#include <glib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::BenchWindow;
using bench::Clock;

constexpr int rounds = 7;

// Earlier exchanges of a conversation, about `size` bytes.
std::string earlierConversation(std::size_t size) {
    const std::string exchange =
        "User (2026-03-07 14:05:09 +01:00):\n\nHow do I keep a list sorted while inserting?\n\n"
        "AI (2026-03-07 14:05:15 +01:00):\n\nUse std::lower_bound to find the place, then insert there; "
        "for many insertions collect them first and sort once. Zażółć gęślą jaźń.\n"
        "The second paragraph explains why a balanced tree may be the better container here.";
    std::string text;
    text.reserve(size + exchange.size());
    while (text.size() < size) {
        if (!text.empty()) {
            text += "\n\n";
        }
        text += exchange;
    }
    return text;
}

std::string ordinaryAnswer() {
    std::string answer;
    for (int i = 0; i < 6; ++i) {
        answer += "A paragraph of an ordinary answer, a few lines long, with some code: "
                  "`auto at = std::lower_bound(list.begin(), list.end(), value);` and a word about it.\n";
    }
    return answer;
}

struct Cost {
    double busyMs = 0;  // the loop's work from the click until calm
    double stallMs = 0; // its longest turn
    double clickMs = 0; // the click handler alone (user entry and request start)
    double roundTripMs = 0;
};

// One click on Submit, until the answer is in and the window is calm again.
Cost submitOnce(BenchWindow& window) {
    bench::MainLoopProbe probe;
    const std::size_t before = window.buffer("scrolledwindowChatHistory")->get_char_count();
    const auto start = Clock::now();
    window.click("buttonSubmit");
    Cost cost;
    cost.clickMs = bench::millisecondsBetween(start, Clock::now());
    probe.account(cost.clickMs);
    auto history = window.buffer("scrolledwindowChatHistory");
    // The user entry and then the AI entry have been added.
    if (!probe.turnUntil(
            [&]() {
                return window.sensitive("buttonSubmit") &&
                       static_cast<std::size_t>(history->get_char_count()) > before + 600;
            },
            std::chrono::seconds(120))) {
        throw std::runtime_error("the answer did not arrive");
    }
    cost.roundTripMs = bench::millisecondsBetween(start, Clock::now());
    probe.turnUntilQuiet(std::chrono::milliseconds(300), 2, std::chrono::seconds(60));
    cost.busyMs = probe.busyMs;
    cost.stallMs = probe.longestMs;
    return cost;
}

Cost medianCost(BenchWindow& window, int count) {
    std::vector<double> busy, stall, click, roundTrip;
    for (int i = 0; i < count; ++i) {
        const Cost cost = submitOnce(window);
        busy.push_back(cost.busyMs);
        stall.push_back(cost.stallMs);
        click.push_back(cost.clickMs);
        roundTrip.push_back(cost.roundTripMs);
    }
    return {bench::medianOf(busy), bench::medianOf(stall), bench::medianOf(click), bench::medianOf(roundTrip)};
}

// Puts the earlier conversation into the history and waits until GTK has laid it out.
void fillHistory(BenchWindow& window, std::size_t size) {
    window.buffer("scrolledwindowChatHistory")->set_text(earlierConversation(size));
    window.settle();
    bench::MainLoopProbe probe;
    if (!probe.turnUntilQuiet(std::chrono::milliseconds(500), 2, std::chrono::seconds(180))) {
        std::fprintf(stderr, "the history of %zu bytes was still being laid out after 180 s\n", size);
    }
}

} // namespace

int main() {
    return bench::runWindowBench("parlavox-history-bench-", []() {
        parlavox_test::FakeProviderServer server;
        const std::string answer = ordinaryAnswer();
        server.setHandler("/v1/chat/completions", [answer](const parlavox_test::RecordedRequest& request) {
            const std::string content = bench::taggedReply(bench::tagIdIn(request.body), answer, "");
            return parlavox_test::jsonReply(R"({"choices":[{"message":{"role":"assistant","content":)" +
                                            parlavox_test::jsonQuoted(content) + "}}]}");
        });
        // The programmer answers in the history, which is on screen for that role.
        BenchWindow window(server, "programmer");
        window.buffer("scrolledwindowUserMessage")->set_text("How do I keep a list sorted while inserting?");
        bench::MainLoopProbe probe;
        if (!probe.turnUntil([&]() { return window.sensitive("buttonSubmit"); }, std::chrono::seconds(10))) {
            throw std::runtime_error("Submit did not become sensitive");
        }
        submitOnce(window); // warm-up

        const std::vector<std::size_t> sizes = {0, 1u << 20, 5u << 20, 10u << 20};
        std::vector<Cost> costs;
        for (const std::size_t size : sizes) {
            fillHistory(window, size);
            costs.push_back(medianCost(window, rounds));
        }
        std::printf("Appending one exchange to the chat history (median of %d):\n", rounds);
        std::printf("  history      loop work   longest turn   click handler   click to answer\n");
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            std::printf("  %5zu MB   %8.2f ms   %9.2f ms   %10.2f ms   %12.1f ms\n", sizes[i] >> 20, costs[i].busyMs,
                        costs[i].stallMs, costs[i].clickMs, costs[i].roundTripMs);
        }
        const bool met = bench::reportRatio("history_append_5MB_vs_empty", costs[2].busyMs, "ms", costs[0].busyMs, 1.5);
        bench::reportInfo("history_append_1MB_vs_empty", costs[1].busyMs, "ms", costs[0].busyMs);
        bench::reportInfo("history_append_10MB_vs_empty", costs[3].busyMs, "ms", costs[0].busyMs);

        // The same exchange with "Enable context": the 5 MB history travels with the request.
        fillHistory(window, sizes[2]);
        const Cost without = medianCost(window, 3);
        window.widget<Gtk::CheckButton>("checkbuttonChatContext").set_active(true);
        fillHistory(window, sizes[2]);
        const Cost with = medianCost(window, 3);
        window.widget<Gtk::CheckButton>("checkbuttonChatContext").set_active(false);
        std::printf("A request that sends a 5 MB history along (median of 3), against one that does not:\n");
        std::printf("  click to answer %.1f ms (without %.1f ms); loop work %.1f ms (without %.1f ms); longest turn "
                    "%.1f ms (without %.1f ms)\n",
                    with.roundTripMs, without.roundTripMs, with.busyMs, without.busyMs, with.stallMs, without.stallMs);
        bench::reportInfo("request_with_5MB_history_time", with.roundTripMs, "ms", without.roundTripMs);
        bench::reportInfo("request_with_5MB_history_loop_work", with.busyMs, "ms", without.busyMs);
        return met;
    });
}
