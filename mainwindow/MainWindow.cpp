#include "mainwindow/MainWindow.h"

#include "layout/AppLayoutBuilder.h"
#include "text/RoleTraits.h"

#include <glib.h>
#include <glibmm/main.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Settings schemas shipped beside the program are found in the working folder, unless the user chose a folder.
void setSchemaFolderFromWorkingFolder() {
    if (g_getenv("GSETTINGS_SCHEMA_DIR") != nullptr) {
        return;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) {
        return;
    }
    const std::u8string utf8 = folder.u8string();
    g_setenv("GSETTINGS_SCHEMA_DIR", std::string(utf8.begin(), utf8.end()).c_str(), FALSE);
}

} // namespace

MainWindow::MainWindow() {
    set_title(getText("app_name"));
    set_default_size(1280, 800);
    AppLayoutBuilder::addApplicationStyleSheet();
    setSchemaFolderFromWorkingFolder();
    buildWidgetTree();
    configureWidgets();
    connectSignals();
    attachContextMenu();
    installActions();
    setUpKeyboardShortcuts();
    labelInputsForAccessibility();
    registerNamedWidgets();
    initializeRoleConfigs();
    adjustAIRoleInterface();
}

MainWindow::~MainWindow() {
    // Before any member goes: nothing a worker posts may run from now on.
    stopPendingWorkflows();
    actionsUpdateTimer.disconnect();
    paneLayoutAfterFrame.disconnect();
    firstFrame.disconnect();
}

void MainWindow::refreshAfterConstruction() {
    resetSessionState();
    // From the next main loop turn; the slot goes with the window should it be destroyed first.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::emitWindowReady), G_PRIORITY_DEFAULT);
}

void MainWindow::resetSessionState() {
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->resetSession();
    }
    explanationShown = true;
    chatContextEnabled = checkbuttonChatContext.get_active();
    imageAvailable = false;
    attachedFiles.clearFiles();
    lastImageFilePath.clear();
    populateInterfaceLanguageDropdown();
    populateAIRoleDropdown();
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->populateTTSVoiceDropdown();
    }
    populateTranslationLanguageDropdown();
    applyInterfaceTexts();
    adjustAIRoleInterface();
    updateSpeakerConfigurationTooltip();
    updateClearChatHistoryButton();
}

void MainWindow::emitWindowReady() {
    signalWindowReady.emit();
}

bool MainWindow::on_close_request() {
    // GTK takes the widgets down with the window; results and playback ends still on their way must not reach
    // them, and running requests end now.
    stopPendingWorkflows();
    appConfig.clearTempFolder();
    return false;
}

void MainWindow::whenWindowRealized() {
    // On the first showing nothing is allocated yet; the window is about to get its default width.
    int width = get_width();
    if (width <= 0) {
        int height = 0;
        get_default_size(width, height);
    }
    panedMain.set_position(std::max(width, 0) * 55 / 100);
    if (auto frameClock = get_frame_clock(); frameClock && !firstFramePainted) {
        firstFrame = frameClock->signal_paint().connect(sigc::mem_fun(*this, &MainWindow::whenFirstFramePainted), true);
    }
    adjustAIRoleInterface();
}

void MainWindow::whenFirstFramePainted() {
    firstFrame.disconnect();
    firstFramePainted = true;
    if (keyPresenceWanted) {
        readKeyPresence();
    }
}

void MainWindow::whenButtonSettingsClicked() {
    // What the worker read last: the keyring is never asked on the main loop, where a Secret Service that does not
    // answer would hold the click for seconds. The dialog reads the keys itself and says when they changed.
    AppSettings& dialog = settingsDialog();
    dialog.prepareToShow(interfaceLanguagePosition, aiRolePosition, currentAIModel, storedKeyPresence);
    dialog.set_transient_for(*this);
    dialog.present();
}

void MainWindow::whenButtonSpeakerConfigurationClicked() {
    const auto& roles = appCatalog.roleIds;
    const auto speaker = std::find(roles.begin(), roles.end(), roleTraits(AiRole::Speaker).id);
    if (speaker != roles.end()) {
        const auto position = static_cast<guint>(speaker - roles.begin());
        if (dropdownAIRole.get_selected() != position) {
            dropdownAIRole.set_selected(position);
        }
    }
    whenButtonSettingsClicked();
}

std::string MainWindow::getText(const std::string& key) const {
    return areaContext.text(key);
}
