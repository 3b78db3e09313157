/*
 * Builds a small modal window and delivers its answer once. Both buttons, the close request and
 * Escape lead to answer(), where the first call wins, hides the window and emits the signal.
 */
#include "mainwindow/QuestionDialog.h"

#include "layout/AccessibleNames.h"

#include <gtkmm/eventcontrollerkey.h>

QuestionDialog::QuestionDialog(Gtk::Window& parent, const std::string& message, const std::string& detail,
                               const std::string& acceptLabel, const std::string& cancelLabel) {
    set_transient_for(parent);
    set_modal(true);
    set_resizable(false);
    set_hide_on_close(true);
    set_title(message);

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    content->set_margin(18);
    labelMessage.set_text(message);
    labelMessage.add_css_class("heading");
    labelDetail.set_text(detail);
    labelDetail.set_visible(!detail.empty());
    for (Gtk::Label* label : {&labelMessage, &labelDetail}) {
        label->set_wrap(true);
        label->set_max_width_chars(60);
        label->set_xalign(0);
        label->set_selectable(true);
        content->append(*label);
    }

    buttonCancel.set_label(cancelLabel);
    buttonAccept.set_label(acceptLabel);
    // An empty label leaves the button in the box but hidden, which turns the question into a
    // plain message.
    buttonAccept.set_visible(!acceptLabel.empty());
    buttonAccept.add_css_class("destructive-action");
    setAccessibleLabel(buttonCancel, cancelLabel);
    setAccessibleLabel(buttonAccept, acceptLabel);
    boxButtons.set_halign(Gtk::Align::END);
    boxButtons.append(buttonCancel);
    boxButtons.append(buttonAccept);
    content->append(boxButtons);
    set_child(*content);

    buttonCancel.signal_clicked().connect([this]() { answer(false); });
    buttonAccept.signal_clicked().connect([this]() { answer(true); });
    signal_close_request().connect(
        [this]() {
            answer(false);
            // False lets GTK's own close handling go on; with hide-on-close set, it hides the
            // window and does not destroy it.
            return false;
        },
        false);
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType) {
            if (keyval != GDK_KEY_Escape) {
                return false;
            }
            answer(false);
            return true;
        },
        false);
    add_controller(keys);
    set_default_widget(buttonCancel);
    set_focus(buttonCancel);
}

void QuestionDialog::answer(bool accepted) {
    if (hasAnswered) {
        return;
    }
    // Set before hiding and emitting, so a call to answer() from a listener returns at the check
    // above and cannot emit twice.
    hasAnswered = true;
    set_visible(false);
    signalAnswer.emit(accepted);
}
