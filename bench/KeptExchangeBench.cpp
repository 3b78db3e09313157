// The longest main-loop turn while the real window keeps an exchange in a store that already holds about 5 MB of
// conversations: the programmer's request, from the click on Submit until its answer is in, its exchange and inputs
// have been written and the window is calm again. The floor is the same exchange in the same window after the
// keep switch in Settings has been turned off, so that nothing is written. Goal: under 16.7 ms (one frame).
//   scripts/bench.sh KeptExchangeBench
#include "bench/BenchResult.h"
#include "bench/KeptHistory.h"
#include "bench/WindowBench.h"
#include "support/JsonCompare.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::BenchWindow;
using bench::Clock;

constexpr int rounds = 9;

struct Turns {
    double longestMs = 0; // the longest turn from the click until calm
    double busyMs = 0;    // all the loop's work in that time
};

// One click on Submit, until the answer is in and the loop has had nothing longer than 2 ms to do for 500 ms: the
// store's writer has long finished by then (it commits an exchange in a few milliseconds).
Turns submitOnce(BenchWindow& window) {
    bench::MainLoopProbe probe;
    auto history = window.buffer("scrolledwindowChatHistory");
    const int before = history->get_char_count();
    const auto start = Clock::now();
    window.click("buttonSubmit");
    probe.account(bench::millisecondsBetween(start, Clock::now()));
    if (!probe.turnUntil([&]() { return window.sensitive("buttonSubmit") && history->get_char_count() > before + 600; },
                         std::chrono::seconds(60))) {
        throw std::runtime_error("the answer did not arrive");
    }
    probe.turnUntilQuiet(std::chrono::milliseconds(500), 2, std::chrono::seconds(60));
    return {probe.longestMs, probe.busyMs};
}

struct Figures {
    double longestMedianMs = 0;
    double longestWorstMs = 0;
    double busyMedianMs = 0;
};

Figures measure(BenchWindow& window) {
    std::vector<double> longest, busy;
    for (int i = 0; i < rounds; ++i) {
        const Turns turns = submitOnce(window);
        longest.push_back(turns.longestMs);
        busy.push_back(turns.busyMs);
    }
    return {bench::medianOf(longest), *std::max_element(longest.begin(), longest.end()), bench::medianOf(busy)};
}

std::size_t programmersExchanges(const std::string& folder) {
    ConversationStore store(folder);
    for (const StoredRole& role : store.loadAll()) {
        if (role.role == AiRole::Programmer) {
            return role.current.exchanges.size();
        }
    }
    return 0;
}

} // namespace

int main() {
    const std::string dataHome = parlavox_test::makeTempFolder("parlavox-bench-kept-");
    const std::string storeFolder = dataHome + "/Parlavox";
    g_setenv("XDG_DATA_HOME", dataHome.c_str(), TRUE);
    const int status = bench::runWindowBench("parlavox-kept-exchange-bench-", [&storeFolder]() {
        const std::size_t text = bench::fillKeptHistory(storeFolder, 5u << 20);
        const std::size_t keptBefore = programmersExchanges(storeFolder);
        std::printf("store: %.1f MB of text in five roles, the file %.1f MB\n", static_cast<double>(text) / 1e6,
                    static_cast<double>(parlavox_test::readFile(storeFolder + "/conversations.sqlite3").size()) / 1e6);

        parlavox_test::FakeProviderServer server;
        std::string answer;
        for (int i = 0; i < 6; ++i) {
            answer += "A paragraph of an ordinary answer, a few lines long, with some code: "
                      "`auto at = std::lower_bound(list.begin(), list.end(), value);` and a word about it.\n";
        }
        server.setHandler("/v1/chat/completions", [answer](const parlavox_test::RecordedRequest& request) {
            const std::string content = bench::taggedReply(bench::tagIdIn(request.body), answer, "");
            return parlavox_test::jsonReply(R"({"choices":[{"message":{"role":"assistant","content":)" +
                                            parlavox_test::jsonQuoted(content) + "}}]}");
        });
        // The programmer answers in its chat history, which the window restores with its kept conversation.
        BenchWindow window(server, "programmer");
        bench::MainLoopProbe probe;
        if (!probe.turnUntilQuiet(std::chrono::milliseconds(500), 2, std::chrono::seconds(180))) {
            std::fprintf(stderr, "the restored history was still being laid out after 180 s\n");
        }
        window.buffer("scrolledwindowUserMessage")->set_text("How do I keep a list sorted while inserting?");
        if (!probe.turnUntil([&]() { return window.sensitive("buttonSubmit"); }, std::chrono::seconds(10))) {
            throw std::runtime_error("Submit did not become sensitive");
        }
        submitOnce(window); // warm-up
        const Figures kept = measure(window);

        // Keeping switched off the way Settings does it: the store closes, the window and its history stay.
        window.get().getSettingsDialog().signalKeepConversationsChanged.emit(false);
        probe.turnUntilQuiet(std::chrono::milliseconds(500), 2, std::chrono::seconds(60));
        const Figures notKept = measure(window);

        const std::size_t keptAfter = programmersExchanges(storeFolder);
        if (keptAfter != keptBefore + 1 + rounds) {
            throw std::runtime_error("the store holds " + std::to_string(keptAfter) +
                                     " of the programmer's exchanges, not " + std::to_string(keptBefore + 1 + rounds));
        }
        std::printf("One exchange of the programmer with a 5 MB store (median of %d), against keeping switched off:\n",
                    rounds);
        std::printf("  longest turn %.2f ms (worst %.2f ms), loop work %.2f ms; not kept: %.2f ms (worst %.2f ms), "
                    "%.2f ms\n",
                    kept.longestMedianMs, kept.longestWorstMs, kept.busyMedianMs, notKept.longestMedianMs,
                    notKept.longestWorstMs, notKept.busyMedianMs);
        const bool met = bench::reportBelow("kept_exchange_5MB_store_stall", kept.longestMedianMs, "ms", 16.7,
                                            notKept.longestMedianMs);
        bench::reportInfo("kept_exchange_5MB_store_stall_worst", kept.longestWorstMs, "ms", notKept.longestWorstMs);
        bench::reportInfo("kept_exchange_5MB_store_loop_work", kept.busyMedianMs, "ms", notKept.busyMedianMs);
        return met;
    });
    parlavox_test::removeTree(dataHome);
    return status;
}
