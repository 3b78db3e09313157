#pragma once

#include <gtest/gtest.h>

#include "config/AppConfig.h"
#include "mainwindow/MainWindow.h"
#include "support/TestEnvironment.h"
#include "text/AppCatalog.h"

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>

// A real main window, opened the way the application opens it, in the test's private settings folder.
class MainWindowFixture : public testing::Test {
protected:
    AppConfig config;

    void TearDown() override {
        if (window) {
            // A closed window has already been destroyed by GTK.
            if (window->gobj() != nullptr) {
                window->hide();
            }
            window.reset();
            parlavox_test::iterateFor(std::chrono::milliseconds(20));
        }
    }

    // One model of each type, so the inputs are enabled.
    void registerModels() {
        config.addModel("GPT", "gpt-4.1", "openai", "text");
        config.addModel("Voice", "gpt-4o-mini-tts", "openai", "tts");
        config.addModel("Painter", "dall-e-3", "openai", "image_generation");
    }

    void openWindow() {
        window = std::make_unique<MainWindow>();
        window->signalWindowReady.connect([this]() { window->present(); });
        window->refreshAfterConstruction();
        ASSERT_TRUE(parlavox_test::iterateUntil([this]() { return window->get_mapped() && window->get_width() > 0; }));
        settle();
    }

    // Runs the main loop through two painted frames, each followed by every idle callback it queued (the pane
    // layout, scrolling), so sizes and divider positions have settled, and until the key presence read is in.
    void settle() {
        for (int round = 0; round < 2; ++round) {
            bool painted = false;
            auto frameClock = window->get_frame_clock();
            sigc::connection paint;
            if (frameClock) {
                paint = frameClock->signal_paint().connect([&painted]() { painted = true; });
                window->queue_draw();
                EXPECT_TRUE(parlavox_test::iterateUntil([&painted]() { return painted; }));
                paint.disconnect();
            }
            bool idle = false;
            Glib::signal_idle().connect_once([&idle]() { idle = true; }, G_PRIORITY_LOW);
            EXPECT_TRUE(parlavox_test::iterateUntil([&idle]() { return idle; }));
        }
        // Which keys are present is read off the main loop; the hints follow its answer.
        EXPECT_TRUE(parlavox_test::iterateUntil([this]() { return !window->isReadingKeyPresence(); }));
    }

    template <typename WidgetType> WidgetType& widget(std::string_view name) {
        Gtk::Widget* found = window->getNamedWidget(name);
        EXPECT_NE(found, nullptr) << name;
        return dynamic_cast<WidgetType&>(*found);
    }

    // The text view inside a named scrolled window.
    Gtk::TextView& textView(std::string_view scrolledWindowName) {
        return dynamic_cast<Gtk::TextView&>(*widget<Gtk::ScrolledWindow>(scrolledWindowName).get_child());
    }

    static guint positionOf(const std::vector<std::string>& list, const std::string& item) {
        return static_cast<guint>(std::find(list.begin(), list.end(), item) - list.begin());
    }

    void selectRole(const std::string& roleId) {
        widget<Gtk::DropDown>("dropdownAIRole").set_selected(positionOf(AppCatalog().roleIds, roleId));
        settle();
    }

    void selectInterfaceLanguage(guint position) {
        widget<Gtk::DropDown>("dropdownInterfaceLanguage").set_selected(position);
        settle();
    }

    std::set<std::string> visibleNamedWidgets() const {
        std::set<std::string> names;
        for (const auto& [name, namedWidget] : window->getNamedWidgets()) {
            if (namedWidget->get_visible()) {
                names.emplace(name);
            }
        }
        return names;
    }

    std::unique_ptr<MainWindow> window;
};
