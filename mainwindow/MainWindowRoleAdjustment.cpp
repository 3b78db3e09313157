/*
 * Rebuilds the window for currentRole and places its pane dividers. Switching goes from hidden
 * widgets and emptied inputs to the role's stored values, and then to showing what the role's
 * configuration asks for, so nothing of the previous role shines through. Divider positions need
 * sizes that exist after a layout pass, so they are set later, from an idle callback that follows
 * a painted frame. Control sensitivity is handled separately and depends on whether a model is
 * selected.
 */
#include "mainwindow/MainWindow.h"

#include <algorithm>

#include "mainwindow/WidgetValues.h"
#include "text/RoleTraits.h"

#include <glibmm/main.h>

namespace {

// GLib runs larger numbers later; GTK's own resize and redraw work has smaller ones, so the
// callback waits behind it.
constexpr int paneLayoutIdlePriority = 200;

} // namespace

void MainWindow::adjustAIRoleInterface() {
    if (!get_realized()) {
        return;
    }
    const auto role = roleConfigs.find(currentRole);
    if (role != roleConfigs.end()) {
        for (const auto& element : role->second) {
            buildAreaOwning(element.first);
        }
    }
    // The role's default counts unless a bool was stored; any_cast on a pointer gives null for
    // another type, so such a value is passed over.
    explanationShown = roleTraits(currentRole).explanationShownFirst;
    // A role that was left on its log comes back on its log.
    if (const auto stored = roleWidgetValues.find(currentRole); stored != roleWidgetValues.end()) {
        if (const auto shown = stored->second.find(explanationShownValue); shown != stored->second.end()) {
            if (const auto* flag = std::any_cast<bool>(&shown->second)) {
                explanationShown = *flag;
            }
        }
    }

    for (const auto& [name, widget] : namedWidgets) {
        widget->set_visible(false);
    }
    // Comes before the restore: a field for which the role has stored nothing must end up empty,
    // not with the text of the role before.
    clearRoleInputs();
    if (!restoringRoleValues.pending()) {
        restoreRoleWidgetValues(currentRole);
    }

    if (const auto config = roleConfigs.find(currentRole); config != roleConfigs.end()) {
        // The getters are asked after the restore, so those that depend on restored values see
        // this role's.
        for (const auto& [name, getter] : config->second) {
            if (!isShownValue(getter())) {
                continue;
            }
            if (Gtk::Widget* widget = getNamedWidget(name)) {
                widget->set_visible(true);
            }
        }
    }

    attachedFiles.updateSelectedFilesPanel();
    schedulePaneLayout();
    updateExplanationOrHistoryButtonLabel();
    populateAIModelDropdown();
    updateClearChatHistoryButton();
    // Has to follow the loop above, which may show the start button: for a running request it is
    // hidden again in favour of the wait bar.
    presentRunningRequest();
    updateImagePreview();
}

void MainWindow::schedulePaneLayout() {
    // The dividers depend on the sizes of the new layout, which GTK computes in its next frame; an idle
    // callback alone may run before that frame.
    paneLayoutAfterFrame.disconnect();
    // Without a frame clock there is no frame to wait for, so the idle callback has to do.
    auto frameClock = get_frame_clock();
    if (!frameClock) {
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::layoutPanesForRole), paneLayoutIdlePriority);
        return;
    }
    paneLayoutAfterFrame = frameClock->signal_paint().connect(sigc::mem_fun(*this, &MainWindow::whenFramePainted));
    // Asks for a new layout, and with it the frame whose paint signal is awaited.
    queue_resize();
}

// Disconnects itself first, so one scheduling leads to one layout and not to one per frame.
void MainWindow::whenFramePainted() {
    paneLayoutAfterFrame.disconnect();
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::layoutPanesForRole), paneLayoutIdlePriority);
}

void MainWindow::clearRoleInputs() {
    for (Gtk::TextView* view : {&textviewUserText, &textviewBlackboard, &textviewAIText, &textviewTeacherExplanation,
                                &textviewUserMessage, &textviewAIExplanation, &textviewChatHistory}) {
        view->get_buffer()->set_text("");
    }
    // Asked for with IfBuilt, so that clearing does not build an area just to empty it.
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->textviewSpeakerInstruction.get_buffer()->set_text("");
    }
    if (ImageOptionBar* bar = imageOptionBarIfBuilt()) {
        bar->clearEntries();
    }
    checkbuttonChatContext.set_active(false);
}

void MainWindow::layoutPanesForRole() {
    const int width = get_width();
    if (width <= 0) {
        return;
    }
    const bool left = panedLeft.is_visible();
    const bool right = panedRight.is_visible();
    if (!left) {
        if (right) {
            panedMain.set_position(0);
        }
    } else {
        int position = right ? width * 55 / 100 : width;
        if (right && roleTraits(currentRole).role == AiRole::ImageGeneration) {
            // The picture shrinks; the prompt's option row and buttons keep the width they need.
            int minimum = 0;
            int natural = 0;
            int baseline = 0;
            panedRight.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, baseline, baseline);
            // At width 1200 the 55 % give 660; a right side with natural width 600 leaves 1200 -
            // 600 - 20 = 580, so 580 is taken. A right side wider than the window gives 0.
            position = std::max(0, std::min(position, width - natural - 20));
        }
        panedMain.set_position(position);
        const int height = panedMain.get_height();
        if (height > 0) {
            if (roleTraits(currentRole).role == AiRole::Speaker) {
                if (const int upper = panedLeftUpper.get_height(); upper > 0) {
                    panedLeftUpper.set_position(upper * 70 / 100);
                }
            } else if (roleTraits(currentRole).role == AiRole::Teacher) {
                // The teacher's left side is halved, and the upper divider at 0 leaves that room
                // to its second child.
                panedLeft.set_position(height * 50 / 100);
                if (panedLeftUpper.get_height() > 0) {
                    panedLeftUpper.set_position(0);
                }
            } else {
                panedLeft.set_position(height * 40 / 100);
            }
        }
        if (!right || height <= 0) {
            return;
        }
    }
    if (right) {
        if (const int rightHeight = panedRight.get_height(); rightHeight > 0) {
            panedRight.set_position(rightHeight * 30 / 100);
        }
    }
}

void MainWindow::updateControlsSensitivity() {
    const bool modelSelected = !currentAIModel.empty();
    for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{
             &scrolledwindowUserText, &textviewAIText, &textviewUserMessage, &checkbuttonChatContext,
             &buttonExplanationOrHistory, &buttonClearChatHistory}) {
        widget->set_sensitive(modelSelected);
    }
    // Read again where the model list was reloaded (role, settings, language); only the start hints use it.
    readKeyPresence();
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->updatePlayAudioButtonSensitivity();
    }
    updateActions();
}
