// Start-up cost of the real program against a minimal gtkmm window (the floor): time from process start to
// the first frame of the presented window, and the peak resident memory at that moment.
// Run inside a display session, e.g. scripts/test-session.sh build-bench/bench/StartupBench
#include "app/Startup.h"
#include "bench/BenchResult.h"

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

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
        auto once = std::make_shared<sigc::connection>();
        *once = window.get_frame_clock()->signal_paint().connect(
            [once, application]() {
                once->disconnect();
                std::printf("READY %ld\n", peakRssKb());
                std::fflush(stdout);
                application->quit();
            },
            true);
    });
}

int runReal(int argc, char** argv) {
    auto application = Gtk::Application::create("com.parlavox.bench", Gio::Application::Flags::NON_UNIQUE);
    chooseRendererAtStartup(*application);
    requestDarkTheme(*application);
    application->signal_activate().connect([application]() {
        on_activate(application);
        for (auto* window : application->get_windows()) {
            reportOnFirstFrame(*window, application);
        }
    });
    return application->run(argc, argv);
}

// The floor: one empty window, with the program's renderer choice. With preferDark it also asks for the dark theme
// the way the program does.
int runFloor(int argc, char** argv, bool preferDark) {
    auto application = Gtk::Application::create("com.parlavox.floor", Gio::Application::Flags::NON_UNIQUE);
    chooseRendererAtStartup(*application);
    if (preferDark) {
        requestDarkTheme(*application);
    }
    Gtk::Window* window = nullptr;
    application->signal_activate().connect([application, &window]() {
        window = new Gtk::Window();
        if (getenv("FLOOR_BIG")) window->set_default_size(1280, 800);
        application->add_window(*window);
        reportOnFirstFrame(*window, application);
        window->present();
    });
    return application->run(argc, argv);
}

struct Sample {
    double milliseconds = 0;
    long rssKb = 0;
};

bool runChild(const char* self, const char* mode, Sample& sample) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return false;
    }
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execl(self, self, mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    FILE* in = fdopen(pipeFds[0], "r");
    char line[128] = {};
    bool ok = false;
    while (std::fgets(line, sizeof line, in)) {
        long rss = 0;
        if (std::sscanf(line, "READY %ld", &rss) == 1) {
            sample.milliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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
    if (argc > 1 && std::strcmp(argv[1], "--real") == 0) {
        return runReal(1, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], "--floor") == 0) {
        return runFloor(1, argv, false);
    }
    if (argc > 1 && std::strcmp(argv[1], "--floor-dark") == 0) {
        return runFloor(1, argv, true);
    }
    const int runs = 10;
    std::vector<double> realMs, floorMs, darkMs, realRss, floorRss, darkRss;
    for (int i = 0; i < runs; ++i) {
        Sample real, floor, dark;
        if (!runChild(argv[0], "--floor", floor) || !runChild(argv[0], "--floor-dark", dark) ||
            !runChild(argv[0], "--real", real)) {
            std::fprintf(stderr, "a start-up run did not report (is there a display?)\n");
            return 1;
        }
        realMs.push_back(real.milliseconds);
        floorMs.push_back(floor.milliseconds);
        realRss.push_back(static_cast<double>(real.rssKb));
        floorRss.push_back(static_cast<double>(floor.rssKb));
        darkMs.push_back(dark.milliseconds);
        darkRss.push_back(static_cast<double>(dark.rssKb));
    }
    double tReal = median(realMs), tFloor = median(floorMs);
    double mReal = median(realRss) / 1024.0, mFloor = median(floorRss) / 1024.0;
    std::printf("start-up to first frame, median of %d runs\n", runs);
    std::printf("  floor (empty gtkmm window): %8.1f ms  %7.1f MB peak RSS\n", tFloor, mFloor);
    double tDark = median(darkMs), mDark = median(darkRss) / 1024.0;
    std::printf("  floor, dark theme asked:    %8.1f ms  %7.1f MB peak RSS\n", tDark, mDark);
    std::printf("  Parlavox main window:       %8.1f ms  %7.1f MB peak RSS\n", tReal, mReal);
    std::printf("  ratio to the floor:            time %.2f (goal: at most 1.30), memory %.2f (goal: at most 1.20)\n",
                tReal / tFloor, mReal / mFloor);
    std::printf("  ratio to the dark-theme floor: time %.2f (goal: at most 1.10), memory %.2f\n", tReal / tDark,
                mReal / mDark);
    bool met = bench::reportRatio("startup_time", tReal, "ms", tFloor, 1.3);
    met &= bench::reportRatio("startup_time_vs_dark_window", tReal, "ms", tDark, 1.1);
    met &= bench::reportRatio("startup_peak_rss", mReal, "MB", mFloor, 1.2);
    bench::reportInfo("startup_peak_rss_vs_dark_window", mReal, "MB", mDark);
    return met ? 0 : 1;
}
