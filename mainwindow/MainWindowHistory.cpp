#include "mainwindow/MainWindow.h"

#include <glibmm/main.h>

void MainWindow::whenCheckbuttonChatContextToggled() {
    chatContextEnabled = checkbuttonChatContext.get_active();
}

void MainWindow::whenButtonExplanationOrHistoryClicked() {
    explanationShown = !explanationShown;
    labelAIExplanation.set_visible(explanationShown);
    scrolledwindowAIExplanation.set_visible(explanationShown);
    labelChatHistory.set_visible(!explanationShown);
    scrolledwindowChatHistory.set_visible(!explanationShown);
    buttonClearChatHistory.set_visible(!explanationShown);
    updateExplanationOrHistoryButtonLabel();
}

void MainWindow::updateExplanationOrHistoryButtonLabel() {
    // The button always offers the pane that is hidden.
    buttonExplanationOrHistory.set_label(getText(explanationShown ? "show_chat_history" : "show_explanation"));
}

void MainWindow::whenButtonClearChatHistoryClicked() {
    // After what is still being written into it, which belongs to the log being cleared; a long log goes in
    // slices too.
    textFeeder.setText(textviewChatHistory.get_buffer(), TextFeeder::share({}));
    updateClearChatHistoryButton();
}

void MainWindow::updateClearChatHistoryButton() {
    // Only as far as the first character that is not white space: this runs on every change of a log that
    // can hold megabytes.
    auto at = textviewChatHistory.get_buffer()->begin();
    const auto visible = [](gunichar c) { return !g_unichar_isspace(c); };
    const bool empty = at.is_end() || (!visible(at.get_char()) && !at.forward_find_char(visible));
    buttonClearChatHistory.set_sensitive(!empty);
}

void MainWindow::whenChatHistoryChanged() {
    // After the view has laid out the new text, so the scroll range includes it.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::scrollChatHistoryToEnd));
    updateClearChatHistoryButton();
}

void MainWindow::scrollChatHistoryToEnd() {
    auto adjustment = scrolledwindowChatHistory.get_vadjustment();
    adjustment->set_value(adjustment->get_upper());
}
