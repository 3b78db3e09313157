#include "mainwindow/MainWindow.h"

#include "text/RoleTraits.h"

#include <glibmm/main.h>
#include <gtkmm/shortcutcontroller.h>

#include <functional>

namespace {

constexpr unsigned actionsRecheckDelayMs = 500;

// A shortcut whose callback always consumes the key, so nothing underneath sees it.
Glib::RefPtr<Gtk::Shortcut> makeShortcut(const char* trigger, const std::function<void()>& run) {
    return Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string(trigger),
                                 Gtk::CallbackAction::create([run](Gtk::Widget&, const Glib::VariantBase&) {
                                     run();
                                     return true;
                                 }));
}

} // namespace

void MainWindow::installActions() {
    startRequestAction = add_action("start-request", sigc::mem_fun(*this, &MainWindow::startRequest));
    stopRequestAction = add_action("stop-request", [this]() { stopShownRequest(); });
    add_action("settings", sigc::mem_fun(*this, &MainWindow::whenButtonSettingsClicked));
    historyAction = add_action("history", sigc::mem_fun(*this, &MainWindow::showHistory));
    saveConversationAction = add_action("save-conversation", sigc::mem_fun(*this, &MainWindow::saveConversation));
    form.buttonSubmit.set_action_name("win.start-request");
    form.submitWaitBar.buttonStop.set_action_name("win.stop-request");
    form.buttonSettings.set_action_name("win.settings");
    updateActions();
}

void MainWindow::updateActions() {
    const RoleTraits& role = roleTraits(currentRole);
    // Without a model the inputs are locked, so texts restored into them must not enable a request either.
    const bool modelSelected = !currentAIModel.empty();
    bool inputs = false;
    switch (role.startInput) {
    case StartInput::UserText:
        inputs = !form.textviewUserText.get_buffer()->get_text(true).empty();
        break;
    case StartInput::UserMessage:
        inputs = !form.textviewUserMessage.get_buffer()->get_text(true).empty();
        break;
    case StartInput::UserMessageOrFiles:
        inputs =
            !form.textviewUserMessage.get_buffer()->get_text(true).empty() || !form.attachedFiles.getFiles().empty();
        break;
    }
    // A picture or document alone is a question for a text role (what does this dialog say?).
    inputs = inputs || (role.modelType == ModelType::Text && !form.attachedFiles.getFiles().empty());
    const bool running = requests.isRunning(currentRole);
    // An answer is given back complete: nothing new starts until what is being written is in the panes and the log.
    const bool writing = answerPanes.feeder().isBusy();
    if (writing && !actionsUpdateAfterWriting) {
        actionsUpdateAfterWriting = true;
        answerPanes.feeder().then([this]() {
            actionsUpdateAfterWriting = false;
            updateActions();
        });
    }
    // Speech starts with Process, every other role with Submit; both activate the same action.
    startRequestAction->set_enabled(modelSelected && inputs && !running && !writing);
    stopRequestAction->set_enabled(running);
    // Past conversations only where they are kept; a conversation to save once it has an exchange.
    historyAction->set_enabled(archive.getStore() != nullptr && archive.getStore()->opening().available);
    saveConversationAction->set_enabled(!sessions[currentRole].exchanges.empty());
}

void MainWindow::scheduleActionsUpdate() {
    actionsUpdateTimer.disconnect();
    actionsUpdateTimer = Glib::signal_timeout().connect(
        [this]() {
            updateActions();
            return false;
        },
        actionsRecheckDelayMs);
}

void MainWindow::setUpKeyboardShortcuts() {
    // Captured at the window, before the focused widget: no text view or drop-down may swallow them.
    auto windowShortcuts = Gtk::ShortcutController::create();
    windowShortcuts->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    windowShortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string("<Control>comma"),
                                                        Gtk::NamedAction::create("win.settings")));
    windowShortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string("<Control>h"),
                                                        Gtk::NamedAction::create("win.history")));
    windowShortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string("<Control>s"),
                                                        Gtk::NamedAction::create("win.save-conversation")));
    // Quits the application; a window on its own goes the same way out as its title bar's close button (the
    // scratch folder is cleared, late results dropped).
    windowShortcuts->add_shortcut(makeShortcut("<Control>q", [this]() {
        if (!activate_action("app.quit")) {
            close();
        }
    }));
    add_controller(windowShortcuts);

    // Escape stops the shown role's request; when none runs the action is disabled and the key goes on to whatever
    // else wants it.
    auto stopShortcut = Gtk::ShortcutController::create();
    stopShortcut->set_propagation_phase(Gtk::PropagationPhase::BUBBLE);
    stopShortcut->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string("Escape"),
                                                     Gtk::NamedAction::create("win.stop-request")));
    add_controller(stopShortcut);

    for (Gtk::TextView* view : {&form.textviewUserText, &form.textviewUserMessage}) {
        addStartShortcut(*view);
    }
}

void MainWindow::addStartShortcut(Gtk::TextView& view) {
    // Ctrl+Enter in an input sends it, and never becomes a line break, even when nothing can be sent yet.
    auto submit = Gtk::ShortcutController::create();
    submit->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    submit->add_shortcut(makeShortcut("<Control>Return|<Control>KP_Enter", [this]() { activateStartRequest(); }));
    view.add_controller(submit);
}

bool MainWindow::activateStartRequest() {
    // Typed a moment ago: the actions follow the text only after a pause, so catch up first.
    if (actionsUpdateTimer.connected()) {
        actionsUpdateTimer.disconnect();
        updateActions();
    }
    if (!startRequestAction->get_enabled()) {
        return false;
    }
    startRequestAction->activate();
    return true;
}
