#include "mainwindow/MainWindow.h"

#include "layout/AccessibleNames.h"

#include <gtkmm/shortcutcontroller.h>

#include <functional>

namespace {

// A shortcut whose callback always consumes the key, so nothing underneath sees it.
Glib::RefPtr<Gtk::Shortcut> makeShortcut(const char* trigger, const std::function<void()>& run) {
    return Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string(trigger),
                                 Gtk::CallbackAction::create([run](Gtk::Widget&, const Glib::VariantBase&) {
                                     run();
                                     return true;
                                 }));
}

} // namespace

void MainWindow::setUpKeyboardShortcuts() {
    // Captured at the window, before the focused widget: no text view or drop-down may swallow them.
    auto windowShortcuts = Gtk::ShortcutController::create();
    windowShortcuts->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    windowShortcuts->add_shortcut(makeShortcut("<Control>comma", [this]() { buttonSettings.activate(); }));
    // The same way out as the title bar's close button: the scratch folder is cleared, late results dropped.
    windowShortcuts->add_shortcut(makeShortcut("<Control>q", [this]() { close(); }));
    add_controller(windowShortcuts);

    // Escape stops the shown role's request; otherwise it goes on to whatever else wants it.
    auto stopShortcut = Gtk::ShortcutController::create();
    stopShortcut->set_propagation_phase(Gtk::PropagationPhase::BUBBLE);
    stopShortcut->add_shortcut(Gtk::Shortcut::create(
        Gtk::ShortcutTrigger::parse_string("Escape"),
        Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) { return stopShownRequest(); })));
    add_controller(stopShortcut);

    for (Gtk::TextView* view : {&textviewUserText, &textviewUserMessage}) {
        addStartShortcut(*view);
    }
}

void MainWindow::addStartShortcut(Gtk::TextView& view) {
    // Ctrl+Enter in an input sends it, and never becomes a line break, even when nothing can be sent yet.
    auto submit = Gtk::ShortcutController::create();
    submit->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    submit->add_shortcut(makeShortcut("<Control>Return|<Control>KP_Enter", [this]() { activateStartButton(); }));
    view.add_controller(submit);
}

bool MainWindow::activateStartButton() {
    // Typed a moment ago: the start button follows the text only after a pause, so catch up first.
    if (submitSensitivityTimer.connected()) {
        submitSensitivityTimer.disconnect();
        updateSubmitSensitivity();
    }
    // Exactly what a click on the shown start button does, and only when that button could be clicked.
    SpeakerArea* speaker = speakerAreaIfBuilt();
    for (Gtk::Button* button : {&buttonSubmit, speaker != nullptr ? &speaker->buttonProcessTTS : nullptr}) {
        if (button != nullptr && button->is_visible() && button->is_sensitive()) {
            return button->activate();
        }
    }
    return false;
}

void MainWindow::labelInputsForAccessibility() {
    // Each input is named by the caption beside it, so the name follows the interface language by itself.
    const std::pair<Gtk::Widget*, Gtk::Label*> captions[] = {
        {&dropdownAIRole, &labelAIRole},           {&dropdownInterfaceLanguage, &labelInterfaceLanguage},
        {&dropdownAIModel, &labelAIModel},         {&dropdownTranslationLanguage, &labelTranslationLanguage},
        {&textviewUserText, &labelUserText},       {&textviewBlackboard, &labelBlackboard},
        {&textviewAIText, &labelAIText},           {&textviewTeacherExplanation, &labelTeacherExplanation},
        {&textviewUserMessage, &labelUserMessage}, {&textviewAIExplanation, &labelAIExplanation},
        {&textviewChatHistory, &labelChatHistory}, {&checkbuttonChatContext, &labelChatContext},
    };
    for (const auto& [input, caption] : captions) {
        labelAccessibly(*input, *caption);
    }
}

void MainWindow::applyAccessibleTexts() {
    // Named directly, more fully than its short caption (buildImageOptionBar names it too).
    if (ImageOptionBar* bar = imageOptionBarIfBuilt()) {
        setAccessibleLabel(bar->entryOpenAIOutputCompression, getText("output_compression_name"));
    }
    // The remove buttons of the attached files carry the file name in the interface language.
    attachedFiles.updateSelectedFilesPanel();
}
