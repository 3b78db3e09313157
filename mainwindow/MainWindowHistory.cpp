#include "mainwindow/MainWindow.h"

#include "config/TextHelpers.h"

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
    textviewChatHistory.get_buffer()->set_text("");
    updateClearChatHistoryButton();
}

void MainWindow::updateClearChatHistoryButton() {
    const std::string history = textviewChatHistory.get_buffer()->get_text(true);
    buttonClearChatHistory.set_sensitive(!trimText(history).empty());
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
