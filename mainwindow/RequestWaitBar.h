#pragma once

#include "mainwindow/WindowAreaContext.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <chrono>
#include <string>

// Stands in a start button's place while the shown role's request runs: a spinner, "Waiting for <model>… 12 s"
// counting the seconds, and Stop. What Stop does is the window's.
class RequestWaitBar : public Gtk::Box {
public:
    using Clock = std::chrono::steady_clock;

    explicit RequestWaitBar(WindowAreaContext& context);
    ~RequestWaitBar() override;
    RequestWaitBar(const RequestWaitBar&) = delete;
    RequestWaitBar& operator=(const RequestWaitBar&) = delete;

    // Shown for a request to the model of that display name, started at `started`; the seconds count on.
    void showRequest(const std::string& modelName, Clock::time_point started);
    void hideRequest();
    bool isShowingRequest() const { return get_visible(); }
    void applyInterfaceTexts();

    Gtk::Spinner spinner;
    Gtk::Label labelWaiting;
    Gtk::Button buttonStop;

private:
    void updateLabel();

    WindowAreaContext& context;
    std::string modelName;
    Clock::time_point started;
    sigc::connection ticker;
};
