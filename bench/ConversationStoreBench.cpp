// The conversation store with a history of about 5 MB in 1,000 past conversations: a search over all of them
// (goal: under 50 ms), what committing one more exchange costs the writer and the caller, and how long opening
// the store and loading every role takes.
//   scripts/bench.sh ConversationStoreBench
#include "bench/BenchResult.h"
#include "config/ConversationStore.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int conversations = 1000;
// An odd count gives a true middle: index 10 of 21, with ten samples on either side.
constexpr int rounds = 21;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

ConversationExchange exchange(int conversation, int turn) {
    ConversationExchange made;
    made.time = "2026-03-07T14:05:09+01:00";
    made.model = "GPT-4o";
    made.userText = "Question " + std::to_string(turn) + " of conversation " + std::to_string(conversation) +
                    ": how do I keep a list sorted while inserting?";
    // True for conversations 0, 100, up to 900, so ten of the 1,000 hold the rare word. It stands
    // in all three of their exchanges, but the search is expected to count each conversation once.
    if (conversation % 100 == 0) {
        made.userText += " Zażółć gęślą jaźń, mentions the rare word quetzalcoatl.";
    }
    for (int i = 0; i < 6; ++i) {
        made.answer += "Use std::lower_bound to find the place, then insert there; for many insertions collect them "
                       "first and sort once. A balanced tree may be the better container here. ";
    }
    made.explanation = "Inserting into a vector moves every later element; a tree does not.";
    return made;
}

// 1,000 past conversations of three exchanges: about 5 MB of text.
void fill(ConversationStore& store) {
    for (int c = 0; c < conversations; ++c) {
        for (int turn = 0; turn < 3; ++turn) {
            store.addExchange(AiRole::Teacher, exchange(c, turn));
        }
        // Ends the conversation after its third exchange, so that the next one starts a new
        // conversation instead of lengthening this one.
        store.archiveCurrent(AiRole::Teacher);
    }
    // Writes may still be pending when addExchange returns; the file is measured and reopened
    // next, so they must be finished.
    store.waitForWrites();
}

} // namespace

int main() {
    // The inner block below destroys the filling store before the file's size is read and the
    // store is opened again.
    const std::string folder = parlavox_test::makeTempFolder("parlavox-bench-store-");
    {
        ConversationStore store(folder);
        if (!store.opening().available) {
            std::fprintf(stderr, "the store cannot be opened: %s\n", store.opening().reason.c_str());
            return 2;
        }
        fill(store);
    }
    const std::string path = folder + "/conversations.sqlite3";
    std::printf("store: %.1f MB in %s\n", static_cast<double>(parlavox_test::readFile(path).size()) / 1e6,
                path.c_str());

    std::vector<double> opening;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        ConversationStore store(folder);
        store.loadAll();
        // Taken before the store goes out of scope, so closing it is not counted.
        opening.push_back(millisecondsSince(start));
    }

    ConversationStore store(folder);
    // The expected counts depend on matching the beginnings of words: "quetzal" stands for
    // "quetzalcoatl" and "insertion" for "insertions". In the first search, "sorted" occurs only
    // in the question and "insertion" only in the answer, so a match must also span both texts of
    // an exchange.
    const struct {
        const char* name;
        const char* words;
        std::size_t expected;
    } searches[] = {
        {"store_search_every_conversation", "sorted insertion", conversations},
        {"store_search_rare_word", "quetzal", conversations / 100},
    };
    bool met = true;
    for (const auto& search : searches) {
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i) {
            const auto start = Clock::now();
            const std::size_t found = store.search(AiRole::Teacher, search.words).size();
            times.push_back(millisecondsSince(start));
            // Checked after the time is taken. A wrong count ends the run with 2, which sets it
            // apart from a missed goal, which gives 1.
            if (found != search.expected) {
                std::fprintf(stderr, "%s found %zu conversations, not %zu\n", search.words, found, search.expected);
                return 2;
            }
        }
        // The report is called first, so its line is printed even when an earlier search missed
        // the goal.
        met = bench::reportBelow(search.name, median(times), "ms", 50) && met;
    }

    std::vector<double> commits;
    std::vector<double> posts;
    for (int i = 0; i < rounds; ++i) {
        // Both figures count from this start: the first stops when addExchange returns to the
        // caller, the second when the write is done, so the commit time includes the caller's
        // share.
        const auto start = Clock::now();
        store.addExchange(AiRole::Writer, exchange(i, 0));
        posts.push_back(millisecondsSince(start));
        store.waitForWrites();
        commits.push_back(millisecondsSince(start));
    }
    bench::reportInfo("store_commit_exchange_5MB", median(commits), "ms");
    // Milliseconds to microseconds: 0.02 ms is reported as 20 us.
    bench::reportInfo("store_post_exchange_caller", median(posts) * 1000, "us");
    bench::reportInfo("store_open_and_load_5MB", median(opening), "ms");
    parlavox_test::removeTree(folder);
    return met ? 0 : 1;
}
