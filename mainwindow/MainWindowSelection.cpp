#include "mainwindow/MainWindow.h"

#include "layout/DropDownItems.h"
#include "mainwindow/WidgetValues.h"
#include "text/RoleTraits.h"

#include <algorithm>

void MainWindow::populateInterfaceLanguageDropdown() {
    const auto& languages = appCatalog.interfaceLanguages;
    interfaceLanguagePosition =
        appConfig.getPosition(settings_keys::interfaceLanguageIndex, static_cast<int>(languages.size()));
    interfaceLanguage = languages.empty() ? std::string() : languages[interfaceLanguagePosition];
    const auto guard = updatingInterfaceLanguageDropdown.block();
    setDropDownItems(dropdownInterfaceLanguage, languages);
    selectPosition(dropdownInterfaceLanguage, interfaceLanguagePosition);
}

void MainWindow::populateTranslationLanguageDropdown() {
    const auto& languages = appCatalog.translationLanguages;
    translationLanguagePosition =
        appConfig.getPosition(settings_keys::translationLanguageIndex, static_cast<int>(languages.size()));
    translationLanguage = languages.empty() ? std::string() : languages[translationLanguagePosition];
    const auto guard = updatingTranslationLanguageDropdown.block();
    setDropDownItems(dropdownTranslationLanguage, languages);
    selectPosition(dropdownTranslationLanguage, translationLanguagePosition);
}

settings_keys::PositionKey MainWindow::modelIndexKeyOfCurrentRole() const {
    switch (roleTraits(currentRole).modelType) {
    case ModelType::Speech:
        return settings_keys::ttsModelIndex;
    case ModelType::Image:
        return settings_keys::imageGenerationModelIndex;
    case ModelType::Text:
        break;
    }
    return settings_keys::textModelIndex;
}

int& MainWindow::modelPositionOfCurrentType() {
    switch (roleTraits(currentRole).modelType) {
    case ModelType::Speech:
        return ttsModelPosition;
    case ModelType::Image:
        return imageGenerationModelPosition;
    case ModelType::Text:
        break;
    }
    return textModelPosition;
}

void MainWindow::populateAIModelDropdown() {
    const ModelNameLists catalogue = appConfig.getModelNameLists();
    const TypeModelLists types = appConfig.getTypeModelLists();
    const std::vector<std::string>& typeIds = types.of(roleTraits(currentRole).modelType);

    std::vector<std::string> names;
    std::vector<std::string> ids;
    const std::size_t count = std::min(catalogue.customNames.size(), catalogue.modelNames.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (std::find(typeIds.begin(), typeIds.end(), catalogue.modelNames[i]) != typeIds.end()) {
            names.push_back(catalogue.customNames[i]);
            ids.push_back(catalogue.modelNames[i]);
        }
    }

    // The role's own last choice wins over the position shared by its model type.
    int position = -1;
    if (const auto stored = roleWidgetValues.find(currentRole); stored != roleWidgetValues.end()) {
        if (const auto value = stored->second.find("dropdownAIModel"); value != stored->second.end()) {
            if (const auto* name = std::any_cast<Glib::ustring>(&value->second)) {
                const auto found = std::find(names.begin(), names.end(), name->raw());
                position = found != names.end() ? static_cast<int>(found - names.begin()) : -1;
            }
        }
    }
    if (position < 0) {
        position = appConfig.getPosition(modelIndexKeyOfCurrentRole(), static_cast<int>(names.size()));
    }
    aiModelPosition = position;
    modelPositionOfCurrentType() = position;
    currentAIModel = ids.empty() ? std::string() : ids[position];

    {
        const auto guard = updatingAIModelDropdown.block();
        setDropDownItems(dropdownAIModel, names);
        selectPosition(dropdownAIModel, position);
    }

    updateControlsSensitivity();
    updateStartHints();
    adjustAreasToModel();
}

void MainWindow::whenDropdownAIRoleChanged() {
    if (updatingAIRoleDropdown.pending()) {
        return;
    }
    saveRoleWidgetValues();
    const int position = selectedPosition(dropdownAIRole);
    if (position < 0) {
        return;
    }
    // A live answer leaves with its role and is drawn again when the role comes back.
    withdrawLiveAnswer();
    appConfig.setPosition(settings_keys::aiRoleIndex, position);
    aiRolePosition = position;
    currentRole = appCatalog.roleIds[position];
    signalAIRoleChanged.emit(position);
    imageAvailable = false;
    if (roleTraits(currentRole).role != AiRole::Programmer) {
        attachedFiles.clearFiles();
    }
    adjustAIRoleInterface();
}

void MainWindow::whenDropdownInterfaceLanguageChanged() {
    if (updatingInterfaceLanguageDropdown.pending()) {
        return;
    }
    if (!restoringRoleValues.pending()) {
        saveRoleWidgetValues();
    }
    const int position = selectedPosition(dropdownInterfaceLanguage);
    if (position < 0) {
        return;
    }
    if (!restoringRoleValues.pending()) {
        appConfig.setPosition(settings_keys::interfaceLanguageIndex, position);
    }
    interfaceLanguagePosition = position;
    interfaceLanguage = appCatalog.interfaceLanguages[position];
    if (settingsDialogShown() && !restoringRoleValues.pending()) {
        signalInterfaceLanguageChanged.emit(position);
    }
    applyInterfaceTexts();
    populateAIModelDropdown();
}

void MainWindow::whenDropdownAIModelChanged() {
    if (updatingAIModelDropdown.pending()) {
        return;
    }
    if (!restoringRoleValues.pending()) {
        saveRoleWidgetValues();
    }
    const guint selected = dropdownAIModel.get_selected();
    if (selected == GTK_INVALID_LIST_POSITION) {
        return;
    }
    if (!restoringRoleValues.pending()) {
        aiModelPosition = static_cast<int>(selected);
        modelPositionOfCurrentType() = aiModelPosition;
        appConfig.setPosition(modelIndexKeyOfCurrentRole(), aiModelPosition);
    }
    if (const Glib::ustring name = getSelectedItemText(dropdownAIModel); !name.empty()) {
        const ModelNameLists catalogue = appConfig.getModelNameLists();
        const auto& names = catalogue.customNames;
        const auto found = std::find(names.begin(), names.end(), name.raw());
        if (const auto index = static_cast<std::size_t>(found - names.begin());
            found != names.end() && index < catalogue.modelNames.size()) {
            currentAIModel = catalogue.modelNames[index];
        }
    }
    adjustAreasToModel();
    updateSpeakerConfigurationTooltip();
    // A model the user picked may need another provider's key; while a role's values are put back, the list was
    // just reloaded and the keys read with it.
    if (!restoringRoleValues.pending()) {
        readKeyPresence();
    }
    updateStartHints();
}

void MainWindow::whenDropdownTranslationLanguageChanged() {
    if (restoringRoleValues.pending() || updatingTranslationLanguageDropdown.pending()) {
        return;
    }
    const int position = selectedPosition(dropdownTranslationLanguage);
    if (position < 0) {
        return;
    }
    appConfig.setPosition(settings_keys::translationLanguageIndex, position);
    translationLanguagePosition = position;
    translationLanguage = appCatalog.translationLanguages[position];
}

void MainWindow::saveRoleWidgetValues() {
    // The values stored are complete: the end of a long answer still being written goes in first.
    textFeeder.finish();
    const auto config = roleConfigs.find(currentRole);
    if (config == roleConfigs.end()) {
        return;
    }
    auto& values = roleWidgetValues[currentRole];
    values.clear();
    for (const auto& [name, getter] : config->second) {
        const std::string key(name);
        if (key == "checkbuttonChatContext") {
            values[key] = checkbuttonChatContext.get_active();
            continue;
        }
        std::any value = getter();
        // Other flags only say whether an element is shown; there is nothing to put back.
        if (value.type() == typeid(bool) && key != "dropdownImagenAddWatermark") {
            continue;
        }
        values[key] = std::move(value);
    }
    if (config->second.contains("buttonExplanationOrHistory")) {
        // Both panes below the message belong to the role whichever of them is shown (the log is what "Enable
        // context" sends), and so does the choice between them.
        values["scrolledwindowAIExplanation"] = getScrolledTextViewText(scrolledwindowAIExplanation);
        values["scrolledwindowChatHistory"] = getScrolledTextViewText(scrolledwindowChatHistory);
        values[explanationShownValue] = explanationShown;
    }
    if (config->second.contains("buttonShowImage")) {
        // Show Image stays with the image it opens.
        values["buttonShowImage"] = imageAvailable;
    }
    // The live answer of a running request is not part of the stored log: it belongs to the request, which draws it
    // again when the role comes back. It stays on screen, as the role may stay (a language or model change).
    if (const RunningRequests::Request* request = runningRequests.find(currentRole);
        request != nullptr && values.contains("scrolledwindowChatHistory") && isLiveAnswerInLog(*request)) {
        const auto buffer = textviewChatHistory.get_buffer();
        values["scrolledwindowChatHistory"] =
            buffer->get_text(buffer->begin(), buffer->get_iter_at_offset(request->liveLogStart), true);
    }
}

void MainWindow::restoreRoleWidgetValues(const std::string& roleId) {
    const auto guard = restoringRoleValues.block();
    const auto stored = roleWidgetValues.find(roleId);
    if (stored == roleWidgetValues.end()) {
        return;
    }
    // Copied, because putting values back fires handlers that may store the role again.
    const auto values = stored->second;
    for (const auto& [name, value] : values) {
        // Role and interface language are the user's current choices, not part of a role's state.
        if (name == "dropdownAIRole" || name == "dropdownInterfaceLanguage") {
            continue;
        }
        if (name == "selectedFilesData") {
            if (const auto* files = std::any_cast<std::vector<SelectedFileInfo>>(&value)) {
                attachedFiles.setFiles(*files);
            }
            continue;
        }
        if (name == "buttonShowImage") {
            if (const auto* available = std::any_cast<bool>(&value)) {
                imageAvailable = *available;
            }
            continue;
        }
        if (Gtk::Widget* widget = getNamedWidget(name)) {
            applyWidgetValue(*widget, value);
        }
    }
}

void MainWindow::applyWidgetValue(Gtk::Widget& widget, const std::any& value) {
    const auto* text = std::any_cast<Glib::ustring>(&value);
    if (auto* scrolledWindow = dynamic_cast<Gtk::ScrolledWindow*>(&widget)) {
        if (auto* view = dynamic_cast<Gtk::TextView*>(scrolledWindow->get_child()); view != nullptr && text) {
            view->get_buffer()->set_text(*text);
        }
    } else if (auto* view = dynamic_cast<Gtk::TextView*>(&widget)) {
        if (text) {
            view->get_buffer()->set_text(*text);
        }
    } else if (auto* entry = dynamic_cast<Gtk::Entry*>(&widget)) {
        if (text) {
            entry->set_text(*text);
        }
    } else if (auto* checkButton = dynamic_cast<Gtk::CheckButton*>(&widget)) {
        if (const auto* active = std::any_cast<bool>(&value)) {
            checkButton->set_active(*active);
        }
    } else if (auto* dropDown = dynamic_cast<Gtk::DropDown*>(&widget)) {
        if (text) {
            selectItemWithText(*dropDown, *text);
        }
    }
}
