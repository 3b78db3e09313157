// Start-up cost of the real program against an empty gtkmm window (the floor): time from process start to the end
// of the first painted frame of the presented window, and the peak resident memory at that moment. The floors open
// a window of the program's size and title with the program's renderer choice, one of them asking for the dark
// theme the program's way: the toolkit work any window of that size costs (mapping and painting 1280x800 pixels
// takes the X server tens of milliseconds) is on both sides. A bare default-sized window is shown for comparison.
// It also splits each start-up into phases (medians), to show where the program's extra time goes.
// Run inside a display session, e.g. scripts/test-session.sh build-bench/bench/StartupBench
#include "app/ParlavoxApplication.h"
#include "app/Startup.h"
#include "bench/BenchResult.h"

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

// Reports once the window has painted its first frame (layout and drawing included), then quits.
void reportOnFirstFrame(Gtk::Window& window, const std::shared_ptr<Gtk::Application>& application) {
    window.signal_realize().connect([&window, application]() {
        // Realizing comes after the window's style and size have been worked out, before it is mapped.
        mark(Realized);
        auto once = std::make_shared<sigc::connection>();
        *once = window.get_frame_clock()->signal_paint().connect(
            [once, application]() {
                once->disconnect();
                std::printf("READY %ld %.3f %.3f %.3f %.3f\n", peakRssKb(), moments[Activated], moments[Built],
                            moments[Realized], moments[Presented]);
                std::fflush(stdout);
                application->quit();
            },
            true);
    });
}

int runReal(int argc, char** argv) {
    auto application = ParlavoxApplication::create("com.parlavox.bench", Gio::Application::Flags::NON_UNIQUE);
    chooseRendererAtStartup(*application);
    requestDarkTheme(*application);
    // Around the application's own activation, which opens the window.
    application->signal_activate().connect([]() { mark(Activated); }, false);
    application->signal_activate().connect(
        [application]() {
            mark(Built);
            for (auto* window : application->get_windows()) {
                reportOnFirstFrame(*window, application);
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
};

bool runChild(const char* self, const char* mode, Sample& sample) {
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
            ok = true;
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

} // namespace

int main(int argc, char** argv) {
    struct Mode {
        const char* flag;
        int (*run)(int, char**);
    };
    const Mode modes[] = {
        {"--real", [](int, char** args) { return runReal(1, args); }},
        {"--floor", [](int, char** args) { return runFloor(1, args, true, false); }},
        {"--floor-dark", [](int, char** args) { return runFloor(1, args, true, true); }},
        {"--bare-window", [](int, char** args) { return runFloor(1, args, false, true); }},
    };
    if (argc > 1) {
        for (const Mode& mode : modes) {
            if (std::strcmp(argv[1], mode.flag) == 0) {
                return mode.run(argc, argv);
            }
        }
    }
    const int runs = 15;
    std::vector<Sample> samples[std::size(modes)];
    for (int i = 0; i < runs; ++i) {
        // Interleaved, so a slow moment of the machine touches every figure alike, and in turn first, so that no
        // figure always follows the same one (the X server may still be tidying up after the last window).
        for (std::size_t k = 0; k < std::size(modes); ++k) {
            const std::size_t m = (i + k) % std::size(modes);
            Sample sample;
            if (!runChild(argv[0], modes[m].flag, sample)) {
                std::fprintf(stderr, "a start-up run did not report (is there a display?)\n");
                return 1;
            }
            samples[m].push_back(sample);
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
    const char* labels[] = {"Parlavox main window", "floor: empty window, same size and title",
                            "floor: the same, dark theme asked", "bare empty window (dark, default size)"};
    std::printf("start-up to the first painted frame, median of %d runs\n", runs);
    for (std::size_t m = 0; m < std::size(modes); ++m) {
        std::printf("  %-42s %8.1f ms  %7.1f MB peak RSS\n", labels[m], ms[m], mb[m]);
    }
    std::printf("  ratio to the floor:            time %.2f (goal: at most 1.30), memory %.2f (goal: at most 1.20)\n",
                ms[0] / ms[1], mb[0] / mb[1]);
    std::printf("  ratio to the dark-theme floor: time %.2f (goal: at most 1.10)\n", ms[0] / ms[2]);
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
    return met ? 0 : 1;
}
