/*
 * Shows which model is awaited and for how long. showRequest stores the name and start time and
 * runs a one-second ticker that redraws the label until hideRequest stops it.
 */
#include "mainwindow/RequestWaitBar.h"

#include "text/Placeholders.h"

#include <glibmm/main.h>

RequestWaitBar::RequestWaitBar(WindowAreaContext& context)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), context(context) {
    labelWaiting.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    append(spinner);
    append(labelWaiting);
    append(buttonStop);
    set_visible(false);
}

RequestWaitBar::~RequestWaitBar() {
    // The timer's function uses this object, so it must not fire after destruction.
    ticker.disconnect();
}

void RequestWaitBar::showRequest(const std::string& name, Clock::time_point start) {
    modelName = name;
    started = start;
    updateLabel();
    spinner.start();
    set_visible(true);
    // A repeated call keeps the one running timer, which then counts from the new start.
    if (!ticker.connected()) {
        ticker = Glib::signal_timeout().connect_seconds(
            [this]() {
                updateLabel();
                return true;
            },
            1);
    }
}

void RequestWaitBar::hideRequest() {
    ticker.disconnect();
    spinner.stop();
    set_visible(false);
}

void RequestWaitBar::applyInterfaceTexts() {
    buttonStop.set_label(context.text("stop_request"));
    buttonStop.set_tooltip_text(context.text("stop_request_tooltip"));
    if (get_visible()) {
        updateLabel();
    }
}

void RequestWaitBar::updateLabel() {
    // Measured from the start each time, so late ticks add no error; 12.9 s shows as 12.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count();
    labelWaiting.set_text(fillPlaceholders(context.text("waiting_for_model"), {modelName, std::to_string(seconds)}));
}
