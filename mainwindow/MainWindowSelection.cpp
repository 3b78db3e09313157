#include "mainwindow/MainWindow.h"

#include "communication/ServiceEndpoints.h"

#include "mainwindow/FlagGuard.h"
#include "mainwindow/WidgetValues.h"

#include <gtkmm/stringlist.h>

#include <algorithm>

namespace {

Glib::RefPtr<Gtk::StringList> makeStringList(const std::vector<std::string>& items) {
    return Gtk::StringList::create(std::vector<Glib::ustring>(items.begin(), items.end()));
}

// A drop-down position as a list index, or -1 when nothing (or something outside the list) is selected.
int selectedIndex(const Gtk::DropDown& dropDown, std::size_t listSize) {
    const guint selected = dropDown.get_selected();
    return selected < listSize ? static_cast<int>(selected) : -1;
}

} // namespace

void MainWindow::populateInterfaceLanguageDropdown() {
    const auto& languages = appCatalog.interfaceLanguages;
    interfaceLanguagePosition =
        appConfig.getPosition(settings_keys::interfaceLanguageIndex, static_cast<int>(languages.size()));
    interfaceLanguage = languages.empty() ? std::string() : languages[interfaceLanguagePosition];
    FlagGuard guard(updatingInterfaceLanguageDropdown);
    dropdownInterfaceLanguage.set_model(makeStringList(languages));
    dropdownInterfaceLanguage.set_selected(static_cast<guint>(interfaceLanguagePosition));
}

void MainWindow::populateTranslationLanguageDropdown() {
    const auto& languages = appCatalog.translationLanguages;
    translationLanguagePosition =
        appConfig.getPosition(settings_keys::translationLanguageIndex, static_cast<int>(languages.size()));
    translationLanguage = languages.empty() ? std::string() : languages[translationLanguagePosition];
    FlagGuard guard(updatingTranslationLanguageDropdown);
    dropdownTranslationLanguage.set_model(makeStringList(languages));
    dropdownTranslationLanguage.set_selected(static_cast<guint>(translationLanguagePosition));
}

settings_keys::PositionKey MainWindow::modelIndexKeyOfCurrentRole() const {
    if (currentRole == "speaker") {
        return settings_keys::ttsModelIndex;
    }
    return currentRole == "image_generation" ? settings_keys::imageGenerationModelIndex : settings_keys::textModelIndex;
}

int& MainWindow::modelPositionOfCurrentType() {
    if (currentRole == "speaker") {
        return ttsModelPosition;
    }
    return currentRole == "image_generation" ? imageGenerationModelPosition : textModelPosition;
}

void MainWindow::populateAIModelDropdown() {
    const ModelNameLists catalogue = appConfig.getModelNameLists();
    const TypeModelLists types = appConfig.getTypeModelLists();
    const std::vector<std::string>& typeIds =
        currentRole == "speaker" ? types.tts : (currentRole == "image_generation" ? types.imageGeneration : types.text);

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
        FlagGuard guard(updatingAIModelDropdown);
        dropdownAIModel.set_model(makeStringList(names));
        dropdownAIModel.set_selected(static_cast<guint>(position));
    }

    updateControlsSensitivity();
    updateStartHints();
    speakerArea.updateSpeakerArea();
    imageOptionBar.adjustImageGenerationToolbar();
}

void MainWindow::whenDropdownAIRoleChanged() {
    if (updatingAIRoleDropdown) {
        return;
    }
    saveRoleWidgetValues();
    const int position = selectedIndex(dropdownAIRole, appCatalog.roleIds.size());
    if (position < 0) {
        return;
    }
    appConfig.setPosition(settings_keys::aiRoleIndex, position);
    aiRolePosition = position;
    currentRole = appCatalog.roleIds[position];
    signalAIRoleChanged.emit(position);
    imageAvailable = false;
    if (currentRole != "programmer") {
        attachedFiles.clearFiles();
    }
    adjustAIRoleInterface();
}

void MainWindow::whenDropdownInterfaceLanguageChanged() {
    if (updatingInterfaceLanguageDropdown) {
        return;
    }
    if (!restoringRoleValues) {
        saveRoleWidgetValues();
    }
    const int position = selectedIndex(dropdownInterfaceLanguage, appCatalog.interfaceLanguages.size());
    if (position < 0) {
        return;
    }
    if (!restoringRoleValues) {
        appConfig.setPosition(settings_keys::interfaceLanguageIndex, position);
    }
    interfaceLanguagePosition = position;
    interfaceLanguage = appCatalog.interfaceLanguages[position];
    if (appSettings.get_visible() && !restoringRoleValues) {
        signalInterfaceLanguageChanged.emit(position);
    }
    applyInterfaceTexts();
    populateAIModelDropdown();
}

void MainWindow::whenDropdownAIModelChanged() {
    if (updatingAIModelDropdown) {
        return;
    }
    if (!restoringRoleValues) {
        saveRoleWidgetValues();
    }
    const guint selected = dropdownAIModel.get_selected();
    if (selected == GTK_INVALID_LIST_POSITION) {
        return;
    }
    if (!restoringRoleValues) {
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
    imageOptionBar.adjustImageGenerationToolbar();
    speakerArea.updateSpeakerArea();
    updateSpeakerConfigurationTooltip();
    // A model the user picked may need another provider's key; while a role's values are put back, the list was
    // just reloaded and the keys read with it.
    if (!restoringRoleValues) {
        apiKeyPresence = getUsableKeyPresence(appConfig);
    }
    updateStartHints();
}

void MainWindow::whenDropdownTranslationLanguageChanged() {
    if (restoringRoleValues || updatingTranslationLanguageDropdown) {
        return;
    }
    const int position = selectedIndex(dropdownTranslationLanguage, appCatalog.translationLanguages.size());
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
}

void MainWindow::restoreRoleWidgetValues(const std::string& roleId) {
    FlagGuard guard(restoringRoleValues);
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
