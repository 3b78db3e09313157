/*
 * Puts the window's captions and buttons into the current interface language and fills the role
 * drop-down. Loading the role from the settings is kept apart from refilling its names, so a
 * language change keeps the current role. Areas that are not built are skipped, as their build
 * functions apply the texts themselves.
 */
#include "mainwindow/MainWindow.h"

#include "layout/DropDownItems.h"

#include <string>
#include <vector>

void MainWindow::applyInterfaceTexts() {
    labelAIRole.set_text(getText("ai_role"));

    // Only relabelled: the role stays the window's own. The saved role is not read again, because the settings
    // dialog rewrites it when the user picks a role there.
    fillAIRoleDropdown();

    labelInterfaceLanguage.set_text(getText("interface_language"));
    labelAIModel.set_text(getText("ai_model"));
    buttonSettings.set_label(getText("settings"));
    labelUserText.set_text(getText("user_text"));
    labelBlackboard.set_text(getText("blackboard"));
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->applyInterfaceTexts();
    }
    labelTranslationLanguage.set_text(getText("translation_language"));
    labelAIText.set_text(getText("ai_text"));
    labelTeacherExplanation.set_text(getText("explanation"));
    labelChatContext.set_text(getText("chat_context"));
    buttonSubmit.set_label(getText("submit"));
    submitWaitBar.applyInterfaceTexts();
    buttonShowImage.set_label(getText("show_image"));
    if (ImageOptionBar* bar = imageOptionBarIfBuilt()) {
        bar->applyInterfaceTexts();
    }
    attachedFiles.applyInterfaceTexts();
    labelUserMessage.set_text(getText("user_message"));
    buttonClearChatHistory.set_label(getText("clear"));
    labelAIExplanation.set_text(getText("explanation"));
    labelChatHistory.set_text(getText("chat_history"));
    contextMenu.applyMenuLanguage(interfaceLanguagePosition);
    updateExplanationOrHistoryButtonLabel();
    applyAccessibleTexts();
    updateStartHints();
}

// Takes the role from the saved settings, replacing the window's current one, then fills the list.
// applyInterfaceTexts calls only the second half.
void MainWindow::populateAIRoleDropdown() {
    const std::vector<std::string> names = appTexts.getLocalizedRoleNames(interfaceLanguagePosition);
    aiRolePosition = appConfig.getPosition(settings_keys::aiRoleIndex, static_cast<int>(names.size()));
    const auto& roleIds = appCatalog.roleIds;
    // A position past the known ids gives an empty role: with five ids, position 4 picks the last
    // and position 5 gives an empty string.
    currentRole = aiRolePosition < static_cast<int>(roleIds.size()) ? roleIds[aiRolePosition] : std::string();
    fillAIRoleDropdown();
}

void MainWindow::fillAIRoleDropdown() {
    const std::vector<std::string> names = appTexts.getLocalizedRoleNames(interfaceLanguagePosition);
    // Held until the function returns, so it covers both the replacement of the items and the
    // selection.
    const auto guard = updatingAIRoleDropdown.block();
    setDropDownItems(dropdownAIRole, names);
    // Selected after the new items are in, because the position refers to the refilled list.
    selectPosition(dropdownAIRole, aiRolePosition);
}

// Also runs on the settings dialog's change signal, possibly before the speaker area exists;
// buildSpeakerArea makes the same update then.
void MainWindow::updateSpeakerConfigurationTooltip() {
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->updateSpeakerConfigurationTooltip();
    }
}
