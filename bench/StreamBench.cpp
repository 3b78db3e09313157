// Answers streamed into the real window by the loopback server, in OpenAI's event format.
// (a) The delay from the server writing one event of an answer to its text being in the translator's output
//     pane, median and worst over 100 events written one at a time. Floor: the same delay for a bare label
//     update, a worker thread reading the same stream from the same server and posting each event's text to a
//     Gtk::Label through a WorkerChannel. Goal: the worst under one frame (16.7 ms).
// (b) The longest main-loop turn while a 1 MB answer streams in 4 KB events at full speed, from the click until
//     the answer is complete and the start button is back. Floor: the same with a 4 KB answer in one event.
//     Goal: under 16.7 ms. GTK's layout after that (of the answer's log entry) is shown too, without a goal.
//   scripts/test-session.sh build-bench/bench/StreamBench
#include "bench/BenchResult.h"
#include "bench/WindowBench.h"
#include "communication/EventStream.h"
#include "mainwindow/WorkerChannel.h"
#include "support/JsonCompare.h"
#include "support/StreamingReplies.h"

#include <glib.h>
#include <json-glib/json-glib.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::BenchWindow;
using bench::Clock;
using parlavox_test::StreamWrite;

constexpr double frameMs = 16.7;
constexpr int latencyEvents = 100;
constexpr int pieceCharacters = 4; // "w042"
constexpr std::size_t bigAnswerBytes = 1u << 20;
constexpr std::size_t eventBytes = 4096;
constexpr int bulkRounds = 3;
const std::string floorPath = "/floor";

std::string pieceOf(int index) {
    char text[8];
    std::snprintf(text, sizeof text, "w%03d", index);
    return text;
}

// The writes of an OpenAI stream, one per event (its events end with a blank line, and their JSON holds no raw
// line break). With `gated`, each event that carries a piece of the answer, and the end of the answer, waits
// for FakeProviderServer::releaseStreams.
std::vector<StreamWrite> eventWrites(const std::string& bytes, bool gated) {
    std::vector<std::size_t> ends;
    for (auto at = bytes.find("\n\n"); at != std::string::npos && at + 2 < bytes.size();
         at = bytes.find("\n\n", at + 2)) {
        ends.push_back(at + 2);
    }
    auto writes = parlavox_test::cutInto(bytes, ends, std::chrono::milliseconds(0));
    if (gated) {
        for (StreamWrite& write : writes) {
            write.waitForRelease = write.bytes.find(R"("content":"w)") != std::string::npos ||
                                   write.bytes.find("</output_") != std::string::npos;
        }
    }
    return writes;
}

// The answer's pieces wrapped in the sections of a translation, the tags in events of their own.
std::vector<std::string> sectionedPieces(const std::string& id, std::vector<std::string> pieces) {
    pieces.insert(pieces.begin(), "<output_" + id + ">");
    pieces.push_back("</output_" + id + "><addition_" + id + ">Done.</addition_" + id + ">");
    return pieces;
}

// Pieces of at most `size` bytes, cut between characters.
std::vector<std::string> bytePieces(const std::string& text, std::size_t size) {
    std::vector<std::string> pieces;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(start + size, text.size());
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    return pieces;
}

std::string paragraphs(std::size_t size) {
    const std::string sentence = "Dzień dobry — one sentence of a long answer, wrapped by the view like any other. ";
    std::string text;
    text.reserve(size + 512);
    while (text.size() + sentence.size() * 5 + 1 < size) {
        for (int i = 0; i < 5; ++i) {
            text += sentence;
        }
        text += '\n';
    }
    // Ends in a letter: trailing blanks would be held back until the end.
    return text + "The end.";
}

glong characterCount(const std::string& text) {
    return g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
}

// Streams the answer the benchmark asks for: the 100 gated pieces, or `answer` in 4 KB events at full speed.
class FakeProvider {
public:
    parlavox_test::FakeProviderServer server;

    FakeProvider() {
        server.setHandler("/v1/chat/completions", [this](const parlavox_test::RecordedRequest& request) {
            return replyFor(bench::tagIdIn(request.body));
        });
        server.setHandler(floorPath, [this](const parlavox_test::RecordedRequest&) { return replyFor("abcdef"); });
    }

    void streamGatedPieces() {
        std::lock_guard lock(mutex);
        answer.reset();
    }

    void streamAtFullSpeed(std::string text) {
        auto next = std::make_shared<const std::string>(std::move(text));
        std::lock_guard lock(mutex);
        answer = std::move(next);
    }

private:
    parlavox_test::ScriptedReply replyFor(const std::string& id) {
        std::shared_ptr<const std::string> current;
        {
            std::lock_guard lock(mutex);
            current = answer;
        }
        if (current) {
            return parlavox_test::streamedReply(eventWrites(
                parlavox_test::streamOf("openai", sectionedPieces(id, bytePieces(*current, eventBytes))), false));
        }
        std::vector<std::string> pieces;
        for (int i = 0; i < latencyEvents; ++i) {
            pieces.push_back(pieceOf(i));
        }
        return parlavox_test::streamedReply(
            eventWrites(parlavox_test::streamOf("openai", sectionedPieces(id, pieces)), true));
    }

    std::mutex mutex;
    std::shared_ptr<const std::string> answer; // empty: the gated pieces
};

// Runs the main loop the way the application runs it, blocking until something is ready, until the condition
// holds; false when the deadline passed first.
bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    // Wakes the loop now and then, so that the deadline is noticed.
    const guint guard = g_timeout_add(
        20, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr);
    bool held = false;
    while (!(held = condition()) && Clock::now() < end) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(guard);
    return held;
}

void runFor(std::chrono::milliseconds duration) {
    bool over = false;
    Glib::signal_timeout().connect_once([&over]() { over = true; }, static_cast<unsigned>(duration.count()));
    runUntil([&over]() { return over; }, duration + std::chrono::seconds(1));
}

// Processor time of the calling thread: a delay much longer than it was spent waiting for the processor.
double mainThreadProcessorMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Latencies {
    double medianMs = 0;
    double worstMs = 0;
    double worstWorkMs = 0; // the main thread's processor time within the worst delay
};

// Releases the gated events one by one, a few milliseconds apart as a model writes, each once the one before it
// arrived; `arrived[i]` is set on the main loop when the text of event i is shown.
Latencies releaseEvents(parlavox_test::FakeProviderServer& server,
                        const std::vector<std::optional<Clock::time_point>>& arrived) {
    std::vector<double> delays;
    Latencies result;
    for (int i = 0; i < latencyEvents; ++i) {
        // Varied, so that the events meet the frame clock at different phases.
        runFor(std::chrono::milliseconds(4 + (i * 7) % 17));
        const double workBefore = mainThreadProcessorMs();
        const auto released = Clock::now();
        server.releaseStreams();
        if (!runUntil([&]() { return arrived[i].has_value(); }, std::chrono::seconds(10))) {
            throw std::runtime_error("event " + std::to_string(i) + " was not shown within 10 s");
        }
        delays.push_back(bench::millisecondsBetween(released, *arrived[i]));
        if (delays.back() > result.worstMs) {
            result.worstMs = delays.back();
            result.worstWorkMs = mainThreadProcessorMs() - workBefore;
        }
    }
    result.medianMs = bench::medianOf(delays);
    return result;
}

// The floor: a worker reads the stream and posts each piece to a label; nothing else on the way.
Latencies labelLatencies(FakeProvider& provider) {
    provider.streamGatedPieces();
    Gtk::Window window;
    Gtk::Label label("—");
    window.set_child(label);
    window.set_default_size(400, 100);
    window.present();
    if (!runUntil([&window]() { return window.get_mapped(); }, std::chrono::seconds(20))) {
        throw std::runtime_error("the label's window did not appear");
    }
    runFor(std::chrono::milliseconds(100));

    std::vector<std::optional<Clock::time_point>> arrived(latencyEvents);
    WorkerChannel channel;
    std::atomic<bool> failed = false;
    std::thread worker(
        [url = provider.server.url() + floorPath, sender = channel.sender(), &label, &arrived, &failed]() {
            try {
                const std::unique_ptr<JsonNode, decltype(&json_node_unref)> body(json_from_string("{}", nullptr),
                                                                                 json_node_unref);
                EventStream stream(url, {}, body.get(), 30, sender.cancellable());
                for (EventStreamRead read = stream.next(); read.kind == EventStreamRead::Kind::Event;
                     read = stream.next()) {
                    const std::string marker = R"("content":"w)";
                    const auto at = read.event.data.find(marker);
                    if (at == std::string::npos) {
                        continue;
                    }
                    std::string piece = read.event.data.substr(at + marker.size() - 1, pieceCharacters);
                    sender.post([&label, &arrived, piece]() {
                        label.set_text(piece);
                        arrived[std::stoi(piece.substr(1))] = Clock::now();
                    });
                }
            } catch (const std::exception& error) {
                std::fprintf(stderr, "the floor's stream failed: %s\n", error.what());
                failed = true;
            }
        });
    Latencies result;
    try {
        runUntil([&provider]() { return provider.server.requestCount() >= 1; }, std::chrono::seconds(10));
        runFor(std::chrono::milliseconds(100));
        result = releaseEvents(provider.server, arrived);
    } catch (...) {
        channel.close();
        worker.join();
        throw;
    }
    provider.server.releaseStreams(); // the end of the answer
    worker.join();
    channel.close();
    if (failed) {
        throw std::runtime_error("the floor's stream failed");
    }
    window.hide();
    runFor(std::chrono::milliseconds(20));
    return result;
}

// The figure: the same events as a translation in the real window, into its output pane.
Latencies paneLatencies(FakeProvider& provider, BenchWindow& window) {
    provider.streamGatedPieces();
    auto output = window.buffer("scrolledwindowAIText");
    output->set_text("");
    window.settle();

    std::vector<std::optional<Clock::time_point>> arrived(latencyEvents);
    int next = 0;
    auto changed = output->signal_changed().connect([&]() {
        const int count = output->get_char_count();
        while (next < latencyEvents && count >= pieceCharacters * (next + 1)) {
            arrived[next++] = Clock::now();
        }
    });
    const std::size_t before = provider.server.requestCount();
    window.click("buttonSubmit");
    Latencies result;
    try {
        if (!runUntil([&]() { return provider.server.requestCount() > before; }, std::chrono::seconds(10))) {
            throw std::runtime_error("the translation request did not arrive");
        }
        runFor(std::chrono::milliseconds(100));
        result = releaseEvents(provider.server, arrived);
    } catch (...) {
        changed.disconnect();
        throw;
    }
    changed.disconnect();
    provider.server.releaseStreams();
    if (!runUntil([&]() { return window.sensitive("buttonSubmit"); }, std::chrono::seconds(20))) {
        throw std::runtime_error("the translation did not finish");
    }
    return result;
}

struct Bulk {
    double stallMs = 0;         // longest turn from the click until the answer is complete
    double stallArrivingMs = 0; // the same until the last event's text is in the pane
    double finishMs = 0;        // click until complete
    double stallAfterMs = 0;
    double longestWorkMs = 0; // the most processor time the main thread spent in one turn until complete
};

// One streamed answer into the output pane, until it is complete and the start button is back, then on until
// GTK's layout and drawing have calmed down.
Bulk streamOnce(FakeProvider& provider, BenchWindow& window, const std::string& text) {
    provider.streamAtFullSpeed(text);
    const glong characters = characterCount(text);
    auto output = window.buffer("scrolledwindowAIText");
    for (const char* view : {"scrolledwindowAIText", "scrolledwindowAIExplanation", "scrolledwindowChatHistory"}) {
        window.buffer(view)->set_text("");
    }
    window.settle();
    bench::MainLoopProbe probe;
    probe.turnUntilQuiet(std::chrono::milliseconds(500), 16, std::chrono::seconds(60));

    probe.reset();
    const auto start = Clock::now();
    window.click("buttonSubmit");
    probe.account(bench::millisecondsBetween(start, Clock::now()));
    // The pane fills while the events arrive; then the request finishes (the log entry, the start button).
    Bulk measured;
    bool streamed = false;
    double workBefore = mainThreadProcessorMs();
    if (!probe.turnUntil(
            [&]() {
                // Called between the turns.
                const double work = mainThreadProcessorMs();
                measured.longestWorkMs = std::max(measured.longestWorkMs, work - workBefore);
                workBefore = work;
                if (!streamed && output->get_char_count() >= characters) {
                    streamed = true;
                    measured.stallArrivingMs = probe.longestMs;
                }
                return streamed && window.sensitive("buttonSubmit");
            },
            std::chrono::seconds(120))) {
        throw std::runtime_error("the streamed answer was not complete within 120 s");
    }
    measured.finishMs = bench::millisecondsBetween(start, Clock::now());
    measured.stallMs = probe.longestMs;
    probe.longestMs = 0;
    probe.turnUntilQuiet(std::chrono::seconds(1), 16, std::chrono::seconds(60));
    measured.stallAfterMs = probe.longestMs;
    return measured;
}

// Each figure the median over the rounds.
Bulk streamMany(FakeProvider& provider, BenchWindow& window, const std::string& text, int rounds) {
    std::vector<Bulk> runs;
    for (int round = 0; round < rounds; ++round) {
        runs.push_back(streamOnce(provider, window, text));
    }
    const auto median = [&runs](double Bulk::*figure) {
        std::vector<double> values;
        for (const Bulk& run : runs) {
            values.push_back(run.*figure);
        }
        return bench::medianOf(values);
    };
    return {median(&Bulk::stallMs), median(&Bulk::stallArrivingMs), median(&Bulk::finishMs),
            median(&Bulk::stallAfterMs), median(&Bulk::longestWorkMs)};
}

} // namespace

int main() {
    return bench::runWindowBench("parlavox-stream-bench-", []() {
        FakeProvider provider;
        const Latencies label = labelLatencies(provider);

        BenchWindow window(provider.server, "translator");
        window.buffer("scrolledwindowUserText")->set_text("Please translate.");
        if (!runUntil([&]() { return window.sensitive("buttonSubmit"); }, std::chrono::seconds(10))) {
            throw std::runtime_error("Submit did not become sensitive");
        }
        const Latencies pane = paneLatencies(provider, window);
        std::printf("event written until shown, over %d events (a few ms apart):\n", latencyEvents);
        std::printf("  translator's output pane: median %6.2f ms, worst %6.2f ms (main loop at work %.2f ms of it)\n",
                    pane.medianMs, pane.worstMs, pane.worstWorkMs);
        std::printf("  bare label (floor):       median %6.2f ms, worst %6.2f ms (main loop at work %.2f ms of it)\n",
                    label.medianMs, label.worstMs, label.worstWorkMs);

        const std::string small = paragraphs(eventBytes);
        const std::string big = paragraphs(bigAnswerBytes);
        const Bulk tiny = streamMany(provider, window, small, bulkRounds + 2);
        const Bulk bulk = streamMany(provider, window, big, bulkRounds);
        std::printf("1 MB answer in %zu events of 4 KB at full speed (median of %d) against one event of 4 KB "
                    "(median of %d):\n",
                    bytePieces(big, eventBytes).size(), bulkRounds, bulkRounds + 2);
        std::printf("  longest main-loop turn until complete: %7.1f ms   (4 KB %6.1f ms)\n", bulk.stallMs,
                    tiny.stallMs);
        std::printf("    while the events arrive:             %7.1f ms   (4 KB %6.1f ms)\n", bulk.stallArrivingMs,
                    tiny.stallArrivingMs);
        std::printf("    most processor time in one turn:     %7.1f ms   (4 KB %6.1f ms)\n", bulk.longestWorkMs,
                    tiny.longestWorkMs);
        std::printf("  longest turn of GTK's work after it:   %7.1f ms   (4 KB %6.1f ms)\n", bulk.stallAfterMs,
                    tiny.stallAfterMs);
        std::printf("  click until complete:                  %7.1f ms   (4 KB %6.1f ms)\n", bulk.finishMs,
                    tiny.finishMs);

        bool met = bench::reportBelow("stream_event_to_pane_worst", pane.worstMs, "ms", frameMs, label.worstMs);
        bench::reportInfo("stream_event_to_pane_median", pane.medianMs, "ms", label.medianMs);
        met &= bench::reportBelow("stream_1MB_in_4KB_events_stall", bulk.stallMs, "ms", frameMs, tiny.stallMs);
        bench::reportInfo("stream_1MB_in_4KB_events_time", bulk.finishMs, "ms", tiny.finishMs);
        // The log entry of the finished answer, laid out by GTK once the stream is over.
        bench::reportInfo("stream_1MB_then_layout_stall", bulk.stallAfterMs, "ms", tiny.stallAfterMs);
        return met;
    });
}
