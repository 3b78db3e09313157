/*
 * Moves work between the form's widgets and one session per role. On a switch, the inputs are
 * stored in the session of shownRole, the role the form was last drawn for, and the form is then
 * redrawn from the session of currentRole. Which widgets appear follows from the role's layout and
 * the conditions in isShown, which read the session just drawn. Divider positions follow after the
 * next painted frame. Conversations also pass through the sessions: one picked in the history
 * dialog replaces a session's content, and saving takes the exchanges from there.
 */
#include "mainwindow/MainWindow.h"

#include "layout/DropDownItems.h"
#include "mainwindow/WidgetValues.h"

#include <glibmm/fileutils.h>
#include <glibmm/main.h>

#include <algorithm>

namespace {

// The default idle priority of GLib, behind GTK's resize and redraw work, so sizes are up to date
// when the callback reads them.
constexpr int paneLayoutIdlePriority = 200;

} // namespace

void MainWindow::adjustAIRoleInterface() {
    if (!get_realized()) {
        return;
    }
    // The form holds the work of the role shown until now: it goes back into that role's session first.
    keepShownInputs();
    // Areas are built before the session is drawn, because drawSession skips the speaker area and
    // the option bar when they do not exist yet.
    for (const RoleElement& shown : roleLayout(currentRole)) {
        buildAreaOwning(shown.element);
    }
    for (const auto& [element, widget] : form.elements()) {
        widget->set_visible(false);
    }
    // Each answer headed again in the language it was answered in.
    archive.restore(currentRole, wordsByLanguage());
    // Must come before the loop below: isShown looks at the attached files in the form, which this
    // call fills.
    drawSession();
    for (const RoleElement& shown : roleLayout(currentRole)) {
        if (isShown(shown.when)) {
            // An element of the layout without a widget in the form is passed over.
            if (const auto found = form.elements().find(shown.element); found != form.elements().end()) {
                found->second->set_visible(true);
            }
        }
    }
    form.attachedFiles.updateSelectedFilesPanel();
    schedulePaneLayout();
    labelExplanationOrLogButton();
    populateAIModelDropdown();
    updateClearChatHistoryButton();
    updateRequestWaitBars();
    // Runs after the loop, since for the image role it decides anew whether the left side is
    // visible, depending on the picture.
    updateImagePreview();
}

// Saves into the session of shownRole, not of currentRole, which may already name the role being
// switched to. Without a shownRole nothing has been drawn yet, and empty widgets must not
// overwrite a session.
void MainWindow::keepShownInputs() {
    if (!shownRole) {
        return;
    }
    // The end of a long answer still being written goes in first.
    answerPanes.feeder().finish();
    RoleSession& session = sessions[*shownRole];
    session.userText = getTextViewText(form.textviewUserText).raw();
    session.message = getTextViewText(form.textviewUserMessage).raw();
    // The output pane is the only answer pane the user may edit.
    session.output = getTextViewText(form.textviewAIText).raw();
    session.chatContext = form.checkbuttonChatContext.get_active();
    session.attachedFiles = form.attachedFiles.getFiles();
    // An empty selection, as in a list without entries, leaves the model remembered earlier.
    if (const Glib::ustring model = getSelectedItemText(form.dropdownAIModel); !model.empty()) {
        session.model = model.raw();
    }
    if (const SpeakerArea* speaker = speakerAreaIfBuilt()) {
        session.speakerInstruction = getTextViewText(speaker->textviewSpeakerInstruction).raw();
        session.voice = speaker->getVoice();
    }
    // The bar outlives the image role once built; without the check on the role, its choices would
    // be written into sessions of other roles.
    if (const ImageOptionBar* bar = imageOptionBarIfBuilt(); bar != nullptr && *shownRole == AiRole::ImageGeneration) {
        bar->keepChoices(session);
    }
}

// Fills the form from the session of currentRole and marks that role as shown. Whatever the form
// held is overwritten, so keepShownInputs has to run before it when the inputs are still wanted.
void MainWindow::drawSession() {
    const RoleSession& session = sessions[currentRole];
    shownRole = currentRole;
    form.textviewUserText.get_buffer()->set_text(session.userText);
    form.textviewUserMessage.get_buffer()->set_text(session.message);
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->textviewSpeakerInstruction.get_buffer()->set_text(session.speakerInstruction);
    }
    form.checkbuttonChatContext.set_active(session.chatContext);
    form.attachedFiles.setFiles(session.attachedFiles);
    // A kept file that has gone away stays in the list, marked, rather than silently dropped.
    std::vector<FileReadReport> gone;
    for (const SelectedFileInfo& file : session.attachedFiles) {
        if (!Glib::file_test(file.fullPath, Glib::FileTest::EXISTS)) {
            gone.push_back({file.fullPath, "The file is no longer there.", false});
        }
    }
    // Reported after setFiles, because the marks belong to entries that must be in the list by
    // then.
    if (!gone.empty()) {
        form.attachedFiles.applyFileReadReports(gone);
    }
    if (SpeakerArea* speaker = speakerAreaIfBuilt(); speaker != nullptr && currentRole == AiRole::Speaker) {
        speaker->showReadButton();
    }
    if (ImageOptionBar* bar = imageOptionBarIfBuilt()) {
        bar->showKeptEntries();
    }
    answerPanes.draw(roleTraits(currentRole).answerPlace, session);
}

// Tells whether an element with this condition is visible for currentRole. ExplanationShown and
// LogShown are exact opposites, so one of the two panes is shown and the other hidden. ByModel
// yields false here, which leaves such elements hidden after the loop in adjustAIRoleInterface.
bool MainWindow::isShown(ShownWhen when) const {
    const RoleSession& session = sessions[currentRole];
    switch (when) {
    case ShownWhen::Always:
        return true;
    case ShownWhen::ExplanationShown:
        return session.showsExplanation(roleTraits(currentRole));
    case ShownWhen::LogShown:
        return !session.showsExplanation(roleTraits(currentRole));
    case ShownWhen::FilesAttached:
        // Asks the form, not the session, so files added since the last drawing count too.
        return !form.attachedFiles.getFiles().empty();
    case ShownWhen::PictureAvailable:
        return session.pictureAvailable;
    case ShownWhen::PicturePreviewed:
        return session.pictureAvailable && !session.lastPicture.empty();
    case ShownWhen::AudioFileExists:
        // The first test guards the second: without a speaker area there is no audio file to ask
        // about.
        return speakerAreaIfBuilt() != nullptr && speakerAreaIfBuilt()->lastAudioFileExists();
    case ShownWhen::ByModel:
        break;
    }
    return false;
}

// Switches between the two panes that share one place. The choice is kept in the session, so the
// role comes back with the same pane, and it is set first because the button's label is worked out
// from it.
void MainWindow::showExplanationOrLog(bool explanation) {
    sessions[currentRole].explanationShown = explanation;
    form.labelAIExplanation.set_visible(explanation);
    form.scrolledwindowAIExplanation.set_visible(explanation);
    form.labelChatHistory.set_visible(!explanation);
    form.scrolledwindowChatHistory.set_visible(!explanation);
    form.buttonClearChatHistory.set_visible(!explanation);
    labelExplanationOrLogButton();
}

void MainWindow::labelExplanationOrLogButton() {
    // The button always offers the pane that is hidden.
    const bool explanation = sessions[currentRole].showsExplanation(roleTraits(currentRole));
    // With the explanation visible, the label is the text for "show_chat_history".
    form.buttonExplanationOrHistory.set_label(getText(explanation ? "show_chat_history" : "show_explanation"));
}

void MainWindow::updateClearChatHistoryButton() {
    // Only as far as the first character that is not white space: this runs on every change of a log that
    // can hold megabytes.
    auto at = form.textviewChatHistory.get_buffer()->begin();
    const auto visible = [](gunichar c) { return !g_unichar_isspace(c); };
    // forward_find_char starts with the character after the iterator, so the first one is tested
    // by itself. For " \nHi" the search stops at H and the log counts as filled; for three spaces
    // it reaches the end, returns false, and the button is disabled.
    const bool empty = at.is_end() || (!visible(at.get_char()) && !at.forward_find_char(visible));
    form.buttonClearChatHistory.set_sensitive(!empty);
}

// May be called several times in a row, as a switch to the image role does: the earlier paint
// handler is dropped, so the last call alone waits for the frame.
void MainWindow::schedulePaneLayout() {
    // The dividers depend on the sizes of the new layout, which GTK computes in its next frame; an idle
    // callback alone may run before that frame.
    paneLayoutAfterFrame.disconnect();
    auto frameClock = get_frame_clock();
    // A widget has no frame clock before it is realized; then no paint signal would ever come.
    if (!frameClock) {
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::layoutPanesForRole), paneLayoutIdlePriority);
        return;
    }
    paneLayoutAfterFrame = frameClock->signal_paint().connect([this]() {
        paneLayoutAfterFrame.disconnect();
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::layoutPanesForRole), paneLayoutIdlePriority);
    });
    queue_resize();
}

// Sets the dividers from the current sizes, multiplying before dividing to stay in whole numbers.
// A size of 0 means that a pane has not been laid out yet, and its divider is left alone.
void MainWindow::layoutPanesForRole() {
    const int width = get_width();
    if (width <= 0) {
        return;
    }
    const bool left = form.panedLeft.is_visible();
    const bool right = form.panedRight.is_visible();
    if (!left) {
        if (right) {
            // With the left side hidden, the right one gets the full width.
            form.panedMain.set_position(0);
        }
    } else {
        int position = right ? width * 55 / 100 : width;
        if (right && currentRole == AiRole::ImageGeneration) {
            // The picture shrinks; the prompt's option row and buttons keep the width they need.
            int minimum = 0;
            int natural = 0;
            int baseline = 0;
            form.panedRight.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, baseline, baseline);
            // At width 1000 the 55 % give 550; if the right side's natural width is 500, then 1000
            // - 500 - 20 = 480 is smaller and wins. The lower bound 0 covers a right side that
            // needs more than the window has.
            position = std::max(0, std::min(position, width - natural - 20));
        }
        form.panedMain.set_position(position);
        const int height = form.panedMain.get_height();
        if (height > 0) {
            if (currentRole == AiRole::Speaker) {
                if (const int upper = form.panedLeftUpper.get_height(); upper > 0) {
                    // For the speaker the inner divider alone is set; panedLeft keeps its
                    // position.
                    form.panedLeftUpper.set_position(upper * 70 / 100);
                }
            } else if (currentRole == AiRole::Teacher) {
                form.panedLeft.set_position(height * 50 / 100);
                if (form.panedLeftUpper.get_height() > 0) {
                    form.panedLeftUpper.set_position(0);
                }
            } else {
                // A height of 800 gives 320 here, against 400 for the teacher.
                form.panedLeft.set_position(height * 40 / 100);
            }
        }
        if (!right || height <= 0) {
            return;
        }
    }
    if (right) {
        if (const int rightHeight = form.panedRight.get_height(); rightHeight > 0) {
            form.panedRight.set_position(rightHeight * 30 / 100);
        }
    }
}

// Without a selected model, the inputs and log controls listed here are greyed out. updateActions
// comes last, after the key presence has been read again.
void MainWindow::updateControlsSensitivity() {
    const bool modelSelected = !currentAIModel.empty();
    for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{
             &form.scrolledwindowUserText, &form.textviewAIText, &form.textviewUserMessage,
             &form.checkbuttonChatContext, &form.buttonExplanationOrHistory, &form.buttonClearChatHistory}) {
        widget->set_sensitive(modelSelected);
    }
    // Read again where the model list was reloaded (role, settings, language); only the start hints use it.
    readKeyPresence();
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->updatePlayAudioButtonSensitivity();
    }
    updateActions();
}

void MainWindow::updateImagePreview() {
    if (currentRole != AiRole::ImageGeneration) {
        // Other roles get an empty preview, but the visibility of the left side is not touched, as
        // their own layout has set it.
        form.imagePreview.showFile({});
        return;
    }
    const RoleSession& session = sessions[currentRole];
    const bool shown = session.pictureAvailable && !session.lastPicture.empty();
    form.imagePreview.showFile(shown ? session.lastPicture : std::string());
    for (Gtk::Widget* widget :
         std::initializer_list<Gtk::Widget*>{&form.panedLeft, &form.containerMainLeftUpper, &form.imagePreview}) {
        widget->set_visible(shown);
    }
    // Showing or hiding the left side changes the room for both, so the dividers are placed again.
    schedulePaneLayout();
}

// Returns a function that gives, for a language, the lookup of texts in it. The inner function
// holds its language by value but the window by pointer, so neither may be called after the window
// is gone.
std::function<AnswerWords(int language)> MainWindow::wordsByLanguage() const {
    // Each answer headed in the language it was answered in.
    return [this](int language) -> AnswerWords {
        return [this, language](const std::string& key) { return appTexts.getText(language, key); };
    };
}

void MainWindow::showHistory() {
    ConversationStore* store = archive.getStore();
    if (store == nullptr) {
        return;
    }
    if (!historyDialog) {
        // Created on first use and then kept, so the signal is connected once and one choice is
        // not handled twice.
        historyDialog = std::make_unique<HistoryDialog>(*store, appTexts, interfaceLanguagePosition);
        historyDialog->signalContinue.connect(sigc::mem_fun(*this, &MainWindow::continueConversation));
    }
    // Applied at each opening, because the interface language may have changed since the dialog
    // was made.
    historyDialog->applyInterfaceTexts(interfaceLanguagePosition);
    historyDialog->showRole(*this, currentRole);
}

void MainWindow::continueConversation(std::int64_t id) {
    // The role comes from the dialog: it need not be the one the window shows by now.
    const AiRole role = historyDialog->getRole();
    ConversationStore* store = archive.getStore();
    // A conversation whose answer is still coming stays until it has come.
    if (store == nullptr || requests.isRunning(role)) {
        return;
    }
    if (const auto conversation = store->continueConversation(role, id)) {
        sessions[role].restoreConversation(role, *conversation, wordsByLanguage());
        // For a role that is not shown, the session is enough; drawSession brings it to the form
        // when the role returns.
        if (role == currentRole) {
            adjustAIRoleInterface();
        }
    }
}

void MainWindow::saveConversation() {
    const RoleSession& session = sessions[currentRole];
    // Also guards front() below, which needs at least one exchange.
    if (session.exchanges.empty()) {
        return;
    }
    Conversation conversation;
    conversation.role = currentRole;
    // A conversation counts as started at the time of its first exchange.
    conversation.started = session.exchanges.front().time;
    conversation.exchanges = session.exchanges;
    conversationSaver.applyInterfaceTexts(interfaceLanguagePosition);
    conversationSaver.save(*this, conversation);
}
