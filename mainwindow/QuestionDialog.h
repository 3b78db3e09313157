#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <string>

// A short question or message over another window: a line in bold, a detail below it, and one or two buttons.
// It never blocks: the answer comes through signalAnswer, once. Escape, the close button of the title bar and the
// cancel button answer false. With an accept button, that button is the destructive choice, so the focus starts
// on the cancel button and Enter alone never confirms.
class QuestionDialog : public Gtk::Window {
public:
    // acceptLabel "": a message with only the cancel button (labelled e.g. "Close").
    QuestionDialog(Gtk::Window& parent, const std::string& message, const std::string& detail,
                   const std::string& acceptLabel, const std::string& cancelLabel);
    QuestionDialog(const QuestionDialog&) = delete;
    QuestionDialog& operator=(const QuestionDialog&) = delete;

    // Hides the dialog and gives the answer, unless it was given already.
    void answer(bool accepted);
    bool answered() const { return hasAnswered; }

    sigc::signal<void(bool accepted)> signalAnswer;

    Gtk::Label labelMessage;
    Gtk::Label labelDetail;
    Gtk::Button buttonAccept;
    Gtk::Button buttonCancel;

private:
    Gtk::Box boxButtons{Gtk::Orientation::HORIZONTAL, 6};
    bool hasAnswered = false;
};
