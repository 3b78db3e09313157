#pragma once

// Shared parts of the benchmarks that drive the real main window: a probe that turns the main loop by hand and
// records how long each turn kept it busy, and a window opened the way the application opens it, with its
// providers aimed at a loopback server. Run inside a display session (scripts/test-session.sh).

#include "config/AppConfig.h"
#include "mainwindow/MainWindow.h"
#include "support/FakeProviderServer.h"
#include "support/TestEnvironment.h"
#include "text/AppCatalog.h"

#include <gtk/gtk.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

inline double medianOf(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Turns the default main loop without blocking. A turn's length is how long the loop could not answer input:
// the longest turn is the longest stall, and the sum of the turns is the work the loop did.
class MainLoopProbe {
public:
    double longestMs = 0;
    double busyMs = 0;

    void reset() {
        longestMs = 0;
        busyMs = 0;
    }

    // Work done on the loop outside a turn, such as a click emitted by the benchmark itself.
    void account(double milliseconds) {
        longestMs = std::max(longestMs, milliseconds);
        busyMs += milliseconds;
    }

    // One turn; false when nothing was ready (then it naps briefly, which is not counted).
    bool turn() {
        const auto start = Clock::now();
        const bool dispatched = g_main_context_iteration(nullptr, FALSE);
        const double length = millisecondsBetween(start, Clock::now());
        lastTurnMs = length;
        if (length > 50 && traceLongTurns) {
            // Start on the monotonic clock, to match the turn with a profiler's samples (perf -k CLOCK_MONOTONIC).
            std::fprintf(stderr, "long turn at %.6f s: %.1f ms\n",
                         std::chrono::duration<double>(start.time_since_epoch()).count(), length);
        }
        longestMs = std::max(longestMs, length);
        if (dispatched) {
            busyMs += length;
        } else {
            g_usleep(200);
        }
        return dispatched;
    }

    // Turns until the condition holds; false when the deadline passed first.
    bool turnUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
        const auto end = Clock::now() + deadline;
        while (!condition()) {
            if (Clock::now() > end) {
                return false;
            }
            turn();
        }
        return true;
    }

    // Turns until `quiet` has passed without a turn longer than `gapMs`; false when `limit` passed first.
    bool turnUntilQuiet(std::chrono::milliseconds quiet, double gapMs, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        auto lastGap = Clock::now();
        while (Clock::now() - lastGap < quiet) {
            if (Clock::now() > end) {
                return false;
            }
            turn();
            if (lastTurnMs > gapMs) {
                lastGap = Clock::now();
            }
        }
        return true;
    }

private:
    double lastTurnMs = 0;
    // PARLAVOX_BENCH_TRACE=1 reports every turn longer than 50 ms on the standard error stream.
    bool traceLongTurns = g_getenv("PARLAVOX_BENCH_TRACE") != nullptr;
};

// The tag id the program put into a chat request ("" when there is none).
inline std::string tagIdIn(const std::string& body) {
    const auto at = body.find("<output_");
    return at == std::string::npos ? std::string() : body.substr(at + 8, 6);
}

inline std::string taggedReply(const std::string& id, const std::string& output, const std::string& explanation) {
    return "<output_" + id + ">" + output + "</output_" + id + "><addition_" + id + ">" + explanation + "</addition_" +
           id + ">";
}

// GTK for widgets without an application object, once per process.
inline void initialiseGtk() {
    if (!gtk_init_check()) {
        throw std::runtime_error("no display: run the benchmark through scripts/test-session.sh");
    }
    Gtk::init_gtkmm_internals();
}

// The frame of a window benchmark: its own settings folder, a key for the loopback provider, GTK; the body
// says whether every goal was met. Exit status 0 when met, 1 when missed, 2 when the benchmark failed.
inline int runWindowBench(const std::string& folderPrefix, const std::function<bool()>& body) {
    const std::string folder = parlavox_test::makeTempFolder(folderPrefix);
    g_setenv("XDG_CONFIG_HOME", folder.c_str(), TRUE);
    g_setenv("OPENAI_API_KEY", "bench-key", TRUE);
    int status = 0;
    try {
        initialiseGtk();
        status = body() ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        status = 2;
    }
    parlavox_test::removeTree(folder);
    return status;
}

// The real main window in a role, with a text model whose provider is the given loopback server. The caller
// has pointed XDG_CONFIG_HOME at a folder of the benchmark's own.
class BenchWindow {
public:
    BenchWindow(const parlavox_test::FakeProviderServer& server, const std::string& roleId) {
        AppConfig config;
        server.pointProvidersHere(config);
        if (config.getTypeOfModel("gpt-4.1").empty()) {
            config.addModel("GPT", "gpt-4.1", "openai", "text");
        }
        const auto& roles = AppCatalog().roleIds;
        config.setValue("ai_role_index", std::to_string(std::find(roles.begin(), roles.end(), roleId) - roles.begin()));
        window = std::make_unique<MainWindow>();
        window->signalWindowReady.connect([this]() { window->present(); });
        window->refreshAfterConstruction();
        if (!parlavox_test::iterateUntil([this]() { return window->get_mapped() && window->get_width() > 0; },
                                         std::chrono::seconds(20))) {
            throw std::runtime_error("the main window did not appear");
        }
        settle();
    }

    ~BenchWindow() {
        window->hide();
        window.reset();
        parlavox_test::iterateFor(std::chrono::milliseconds(20));
    }

    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    MainWindow& get() { return *window; }

    template <typename WidgetType> WidgetType& widget(std::string_view name) {
        auto* found = dynamic_cast<WidgetType*>(window->getNamedWidget(name));
        if (found == nullptr) {
            throw std::runtime_error("no widget " + std::string(name));
        }
        return *found;
    }

    Glib::RefPtr<Gtk::TextBuffer> buffer(std::string_view scrolledWindow) {
        return dynamic_cast<Gtk::TextView&>(*widget<Gtk::ScrolledWindow>(scrolledWindow).get_child()).get_buffer();
    }

    bool sensitive(std::string_view name) { return widget<Gtk::Widget>(name).get_sensitive(); }

    void click(std::string_view name) {
        auto& button = widget<Gtk::Button>(name);
        if (!button.get_visible() || !button.get_sensitive()) {
            throw std::runtime_error(std::string(name) + " cannot be clicked");
        }
        g_signal_emit_by_name(button.gobj(), "clicked");
    }

    // Two painted frames, each followed by the idle callbacks it queued.
    void settle() {
        for (int round = 0; round < 2; ++round) {
            bool painted = false;
            sigc::connection paint;
            if (auto frameClock = window->get_frame_clock()) {
                paint = frameClock->signal_paint().connect([&painted]() { painted = true; });
                window->queue_draw();
                parlavox_test::iterateUntil([&painted]() { return painted; });
                paint.disconnect();
            }
            bool idle = false;
            Glib::signal_idle().connect_once([&idle]() { idle = true; }, G_PRIORITY_LOW);
            parlavox_test::iterateUntil([&idle]() { return idle; });
        }
    }

private:
    std::unique_ptr<MainWindow> window;
};

} // namespace bench
