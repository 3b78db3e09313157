// Start-up cost of the real program against an empty gtkmm window (the floor): time from process start to the end
// of the first painted frame of the presented window, and the peak resident memory at that moment. The floors open
// a window of the program's size and title with the program's renderer choice, one of them asking for the dark
// theme the program's way: the toolkit work any window of that size costs (mapping and painting 1280x800 pixels
// takes the X server tens of milliseconds) is on both sides. A bare default-sized window is shown for comparison.
// It also splits each start-up into phases (medians), to show where the program's extra time goes.
// The program starts twice over: with an empty kept history, and with about 5 MB kept in five roles' conversations
// (the programmer's shown, which answers in its chat history); the second also measures how long after the first
// frame the shown role's whole history is in its view, and until the view shows its end.
// Run inside a display session, e.g. scripts/test-session.sh build-bench/bench/StartupBench
#include "app/ParlavoxApplication.h"
#include "app/Startup.h"
#include "bench/BenchResult.h"
#include "bench/KeptHistory.h"
#include "config/AppConfig.h"
#include "mainwindow/MainWindow.h"
#include "support/TestEnvironment.h"

#include <gtkmm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// Moments of one start-up, in milliseconds after the parent started the process (CLOCK_MONOTONIC, which the
// parent hands over in this variable).
constexpr const char* originVariable = "PARLAVOX_BENCH_ORIGIN_MS";

double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

enum Moment { Activated, Built, Realized, Presented, MomentCount };
double moments[MomentCount] = {};

void mark(Moment moment) {
    const char* origin = std::getenv(originVariable);
    moments[moment] = monotonicMs() - (origin ? std::atof(origin) : 0);
}

long peakRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// The chat history view of the program's window, with the kept history it should come to hold.
struct HistoryView {
    Glib::RefPtr<Gtk::TextBuffer> buffer;
    Glib::RefPtr<Gtk::Adjustment> scroll;
    Gtk::TextView* view = nullptr;

    // Both ends of the programmer's kept conversation are in the buffer.
    bool holdsWholeHistory() const {
        const int count = buffer->get_char_count();
        const int edge = 4096;
        const Glib::ustring head = buffer->get_text(buffer->begin(), buffer->get_iter_at_offset(std::min(count, edge)));
        const Glib::ustring tail =
            buffer->get_text(buffer->get_iter_at_offset(std::max(0, count - edge)), buffer->end());
        return head.find(bench::firstKeptMark) != Glib::ustring::npos &&
               tail.find(bench::lastKeptMark) != Glib::ustring::npos;
    }

    // Where the view stands at a frame: the characters it holds, its scroll range and the first and last character
    // it shows.
    void trace(double sinceFirstFrameMs) const {
        Gdk::Rectangle visible;
        view->get_visible_rect(visible);
        Gtk::TextIter top, bottom;
        view->get_iter_at_location(top, visible.get_x(), visible.get_y());
        view->get_iter_at_location(bottom, visible.get_x(), visible.get_y() + visible.get_height() - 1);
        std::fprintf(stderr, "%8.1f ms: %d characters, scrolled %.0f of %.0f (page %.0f), showing %d to %d\n",
                     sinceFirstFrameMs, buffer->get_char_count(), scroll->get_value(), scroll->get_upper(),
                     scroll->get_page_size(), top.get_offset(), bottom.get_offset());
    }

    bool showsEnd() const {
        return scroll->get_upper() > scroll->get_page_size() &&
               scroll->get_value() + scroll->get_page_size() >= scroll->get_upper() - 1;
    }
};

std::optional<HistoryView> historyViewOf(Gtk::Window& window) {
    auto* mainWindow = dynamic_cast<MainWindow*>(&window);
    auto* scrolled = mainWindow
                         ? dynamic_cast<Gtk::ScrolledWindow*>(mainWindow->getNamedWidget("scrolledwindowChatHistory"))
                         : nullptr;
    auto* view = scrolled ? dynamic_cast<Gtk::TextView*>(scrolled->get_child()) : nullptr;
    if (view == nullptr) {
        return std::nullopt;
    }
    return HistoryView{view->get_buffer(), scrolled->get_vadjustment(), view};
}

// Reports once the window has painted its first frame (layout and drawing included), then quits. With a history
// view it goes on painting until the frame that shows the whole history and the one that shows its end (or 10 s
// have passed) and reports those too, in milliseconds after the first frame (-1: not within the time).
void reportOnFirstFrame(Gtk::Window& window, const std::shared_ptr<Gtk::Application>& application,
                        std::optional<HistoryView> history = std::nullopt) {
    window.signal_realize().connect([&window, application, history]() {
        // Realizing comes after the window's style and size have been worked out, before it is mapped.
        mark(Realized);
        auto connection = std::make_shared<sigc::connection>();
        auto firstFrameMs = std::make_shared<double>(-1);
        auto wholeMs = std::make_shared<double>(-1);
        *connection = window.get_frame_clock()->signal_paint().connect(
            [connection, application, history, firstFrameMs, wholeMs]() {
                const double now = monotonicMs();
                if (*firstFrameMs < 0) {
                    *firstFrameMs = now;
                    std::printf("READY %ld %.3f %.3f %.3f %.3f\n", peakRssKb(), moments[Activated], moments[Built],
                                moments[Realized], moments[Presented]);
                    std::fflush(stdout);
                }
                if (history && g_getenv("PARLAVOX_BENCH_TRACE")) {
                    history->trace(now - *firstFrameMs);
                }
                if (history && *firstFrameMs == now) {
                    // Frames come only when something changed: a history that never arrives ends the run here.
                    Glib::signal_timeout().connect_once(
                        [application, wholeMs]() {
                            std::printf("HISTORY %.3f -1\n", *wholeMs);
                            std::fflush(stdout);
                            application->quit();
                        },
                        10000);
                }
                if (history) {
                    if (*wholeMs < 0 && history->holdsWholeHistory()) {
                        *wholeMs = now - *firstFrameMs;
                    }
                    if (*wholeMs < 0 || !history->showsEnd()) {
                        return;
                    }
                    std::printf("HISTORY %.3f %.3f\n", *wholeMs, now - *firstFrameMs);
                    std::fflush(stdout);
                }
                connection->disconnect();
                application->quit();
            },
            true);
    });
}

int runReal(int argc, char** argv, bool watchHistory) {
    auto application = ParlavoxApplication::create("com.parlavox.bench", Gio::Application::Flags::NON_UNIQUE);
    chooseRendererAtStartup(*application);
    requestDarkTheme(*application);
    // Around the application's own activation, which opens the window.
    application->signal_activate().connect([]() { mark(Activated); }, false);
    application->signal_activate().connect(
        [application, watchHistory]() {
            mark(Built);
            for (auto* window : application->get_windows()) {
                std::optional<HistoryView> history = watchHistory ? historyViewOf(*window) : std::nullopt;
                if (watchHistory && !history) {
                    std::fprintf(stderr, "the window has no chat history view\n");
                }
                reportOnFirstFrame(*window, application, history);
            }
            // Queued after the idle that presents the window, so it runs once present() has returned.
            Glib::signal_idle().connect_once([]() { mark(Presented); }, G_PRIORITY_DEFAULT);
        },
        true);
    return application->run(argc, argv);
}

// A floor: one empty window with the program's renderer choice; with programsWindow it has the program's default
// size and title, with preferDark it also asks for the dark theme the way the program does.
int runFloor(int argc, char** argv, bool programsWindow, bool preferDark) {
    auto application = Gtk::Application::create("com.parlavox.floor", Gio::Application::Flags::NON_UNIQUE);
    chooseRendererAtStartup(*application);
    if (preferDark) {
        requestDarkTheme(*application);
    }
    Gtk::Window* window = nullptr;
    application->signal_activate().connect([application, &window, programsWindow]() {
        mark(Activated);
        window = new Gtk::Window();
        if (programsWindow) {
            window->set_title("Parlavox");
            window->set_default_size(1280, 800);
        }
        application->add_window(*window);
        reportOnFirstFrame(*window, application);
        mark(Built);
        window->present();
        mark(Presented);
    });
    return application->run(argc, argv);
}

struct Sample {
    double milliseconds = 0;
    long rssKb = 0;
    double moments[MomentCount] = {};
    // After the first frame: the whole kept history in its view, and the view showing its end.
    double historyMs = -1;
    double historyEndMs = -1;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

bool runChild(const char* self, const char* mode, const Environment& environment, bool expectHistory, Sample& sample) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return false;
    }
    const double startMs = monotonicMs();
    const std::string origin = std::to_string(startMs);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        setenv(originVariable, origin.c_str(), 1);
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        execl(self, self, mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    FILE* in = fdopen(pipeFds[0], "r");
    char line[128] = {};
    bool ok = false;
    while (std::fgets(line, sizeof line, in)) {
        long rss = 0;
        double* at = sample.moments;
        if (std::sscanf(line, "READY %ld %lf %lf %lf %lf", &rss, &at[0], &at[1], &at[2], &at[3]) == 5) {
            sample.milliseconds = monotonicMs() - startMs;
            sample.rssKb = rss;
            ok = !expectHistory;
            if (ok) {
                break;
            }
        } else if (std::sscanf(line, "HISTORY %lf %lf", &sample.historyMs, &sample.historyEndMs) == 2) {
            ok = sample.rssKb > 0;
            break;
        }
    }
    std::fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    return ok;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The settings and data folders of the start-ups with a kept history: about 5 MB in five roles, the programmer's
// shown. Returns the size of the store's file.
std::size_t prepareKeptHistory(const std::string& configHome, const std::string& dataHome) {
    const std::size_t text = bench::fillKeptHistory(dataHome + "/Parlavox", 5u << 20);
    // The settings are read from the environment's folder each time: aim it there for this one write.
    const std::string previous = g_getenv("XDG_CONFIG_HOME") ? g_getenv("XDG_CONFIG_HOME") : "";
    g_setenv("XDG_CONFIG_HOME", configHome.c_str(), TRUE);
    const auto& roles = AppCatalog().roleIds;
    AppConfig().setValue("ai_role_index",
                         std::to_string(std::find(roles.begin(), roles.end(), "programmer") - roles.begin()));
    g_setenv("XDG_CONFIG_HOME", previous.c_str(), TRUE);
    const std::size_t file = parlavox_test::readFile(dataHome + "/Parlavox/conversations.sqlite3").size();
    std::printf("kept history: %.1f MB of text in five roles, the store's file %.1f MB\n",
                static_cast<double>(text) / 1e6, static_cast<double>(file) / 1e6);
    return file;
}

// What reading the kept history costs the window's start on its own: opening the store and loading every role.
double keptHistoryLoadMs(const std::string& dataHome) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const double start = monotonicMs();
        ConversationStore store(dataHome + "/Parlavox");
        store.loadAll();
        times.push_back(monotonicMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    struct Mode {
        const char* flag;
        int (*run)(int, char**);
        bool keptHistory = false;
    };
    const Mode modes[] = {
        {"--real", [](int, char** args) { return runReal(1, args, false); }},
        {"--floor", [](int, char** args) { return runFloor(1, args, true, false); }},
        {"--floor-dark", [](int, char** args) { return runFloor(1, args, true, true); }},
        {"--bare-window", [](int, char** args) { return runFloor(1, args, false, true); }},
        {"--real-kept", [](int, char** args) { return runReal(1, args, true); }, true},
    };
    if (argc > 1) {
        for (const Mode& mode : modes) {
            if (std::strcmp(argv[1], mode.flag) == 0) {
                return mode.run(argc, argv);
            }
        }
    }
    const std::string keptFolder = parlavox_test::makeTempFolder("parlavox-bench-startup-");
    const Environment keptEnvironment = {{"XDG_CONFIG_HOME", keptFolder + "/config"},
                                         {"XDG_DATA_HOME", keptFolder + "/data"}};
    double loadMs = 0;
    try {
        prepareKeptHistory(keptFolder + "/config", keptFolder + "/data");
        loadMs = keptHistoryLoadMs(keptFolder + "/data");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the kept history could not be prepared: %s\n", error.what());
        parlavox_test::removeTree(keptFolder);
        return 2;
    }
    const int runs = 15;
    std::vector<Sample> samples[std::size(modes)];
    for (int i = 0; i < runs; ++i) {
        // Interleaved, so a slow moment of the machine touches every figure alike, and in turn first, so that no
        // figure always follows the same one (the X server may still be tidying up after the last window).
        for (std::size_t k = 0; k < std::size(modes); ++k) {
            const std::size_t m = (i + k) % std::size(modes);
            Sample sample;
            const bool kept = modes[m].keptHistory;
            if (!runChild(argv[0], modes[m].flag, kept ? keptEnvironment : Environment(), kept, sample)) {
                std::fprintf(stderr, "a start-up run did not report (is there a display?)\n");
                parlavox_test::removeTree(keptFolder);
                return 2;
            }
            samples[m].push_back(sample);
            if (kept) {
                // The kept history's run leaves the X server and the processors busy for a moment (its last frames,
                // the process's exit), which would fall on the start-up that comes next.
                g_usleep(300 * 1000);
            }
        }
    }
    double ms[std::size(modes)];
    double mb[std::size(modes)];
    for (std::size_t m = 0; m < std::size(modes); ++m) {
        std::vector<double> times, memory;
        for (const Sample& sample : samples[m]) {
            times.push_back(sample.milliseconds);
            memory.push_back(static_cast<double>(sample.rssKb) / 1024.0);
        }
        ms[m] = median(times);
        mb[m] = median(memory);
    }
    parlavox_test::removeTree(keptFolder);
    const char* labels[] = {"Parlavox main window", "floor: empty window, same size and title",
                            "floor: the same, dark theme asked", "bare empty window (dark, default size)",
                            "Parlavox, 5 MB kept history"};
    std::printf("start-up to the first painted frame, median of %d runs\n", runs);
    for (std::size_t m = 0; m < std::size(modes); ++m) {
        std::printf("  %-42s %8.1f ms  %7.1f MB peak RSS\n", labels[m], ms[m], mb[m]);
    }
    std::printf("  ratio to the floor:            time %.2f (goal: at most 1.30), memory %.2f (goal: at most 1.20)\n",
                ms[0] / ms[1], mb[0] / mb[1]);
    std::printf("  ratio to the dark-theme floor: time %.2f (goal: at most 1.10)\n", ms[0] / ms[2]);
    std::printf("  with 5 MB kept: ratio to the floor time %.2f, memory %.2f; to the dark-theme floor %.2f\n",
                ms[4] / ms[1], mb[4] / mb[1], ms[4] / ms[2]);
    // Where the time goes: each phase's median over the runs.
    const char* phaseNames[] = {"to activation", "building", "style, size", "map (X)", "paint"};
    std::printf("  phases (ms): %-37s", "");
    for (const char* name : phaseNames) {
        std::printf(" %13s", name);
    }
    std::printf("\n");
    for (std::size_t m = 0; m < std::size(modes); ++m) {
        std::printf("    %-47s", labels[m]);
        for (int phase = 0; phase <= MomentCount; ++phase) {
            std::vector<double> lengths;
            for (const Sample& sample : samples[m]) {
                const double begin = phase == 0 ? 0 : sample.moments[phase - 1];
                const double end = phase == MomentCount ? sample.milliseconds : sample.moments[phase];
                lengths.push_back(end - begin);
            }
            std::printf(" %13.1f", median(lengths));
        }
        std::printf("\n");
    }
    bool met = bench::reportRatio("startup_time", ms[0], "ms", ms[1], 1.3);
    met &= bench::reportRatio("startup_time_vs_dark_window", ms[0], "ms", ms[2], 1.1);
    met &= bench::reportRatio("startup_peak_rss", mb[0], "MB", mb[1], 1.2);
    bench::reportInfo("startup_time_vs_bare_window", ms[0], "ms", ms[3]);
    bench::reportInfo("startup_peak_rss_vs_bare_window", mb[0], "MB", mb[3]);

    // With the kept history: the same floors, and the time until the programmer's history is in its view.
    std::vector<double> whole, end;
    int missing = 0;
    for (const Sample& sample : samples[4]) {
        missing += sample.historyMs < 0 || sample.historyEndMs < 0;
        whole.push_back(sample.historyMs < 0 ? 1e9 : sample.historyMs);
        end.push_back(sample.historyEndMs < 0 ? 1e9 : sample.historyEndMs);
    }
    std::vector<double> wholeSorted = whole;
    std::sort(wholeSorted.begin(), wholeSorted.end());
    std::printf("kept history in view after the first frame (ms, %d of %d runs not within 10 s): median %.1f, worst "
                "%.1f; its end shown: median %.1f\n",
                missing, runs, median(whole), wholeSorted.back(), median(end));
    met &= bench::reportRatio("startup_time_5MB_kept", ms[4], "ms", ms[1], 1.3);
    met &= bench::reportRatio("startup_time_5MB_kept_vs_dark_window", ms[4], "ms", ms[2], 1.1);
    met &= bench::reportRatio("startup_peak_rss_5MB_kept", mb[4], "MB", mb[1], 1.2);
    bench::reportInfo("startup_time_5MB_kept_vs_empty", ms[4], "ms", ms[0]);
    bench::reportInfo("startup_rss_5MB_kept_vs_empty", mb[4], "MB", mb[0]);
    bench::reportInfo("store_open_and_load_kept_5MB", loadMs, "ms");
    met &= bench::reportBelow("kept_history_in_view_after_1st_frame", median(whole), "ms", 100);
    bench::reportInfo("kept_history_at_end_after_1st_frame", median(end), "ms");
    return met ? 0 : 1;
}
