/*
 * Fills the window's role, model and language drop-downs and carries a user's pick into the
 * settings and the window's fields. The populate methods restore a position, set the matching
 * fields and refill the list under an "updating" guard; the change handlers return early while
 * that guard is pending, so a refill is not taken for a pick. The model list is filtered by the
 * current role, so currentRole must be right before populateAIModelDropdown runs. The start hints
 * in turn read currentAIModel, so they are renewed after it.
 */
#include "mainwindow/MainWindow.h"

#include "layout/DropDownItems.h"

#include <algorithm>

void MainWindow::applyInterfaceTexts() {
    form.applyInterfaceTexts();
    answerPanes.setLanguage(interfaceLanguagePosition);
    // Only relabelled: the role stays the window's own. The saved role is not read again, because the settings
    // dialog rewrites it when the user picks a role there.
    {
        // Replacing the items moves the selection; the guard keeps whenDropdownAIRoleChanged from
        // saving that move as a new role.
        const auto guard = updatingAIRoleDropdown.block();
        setDropDownItems(form.dropdownAIRole, appTexts.getLocalizedRoleNames(interfaceLanguagePosition));
        selectPosition(form.dropdownAIRole, aiRolePosition);
    }
    // A null pointer means the area is not built yet, so there is nothing to relabel.
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->applyInterfaceTexts();
    }
    if (ImageOptionBar* bar = imageOptionBarIfBuilt()) {
        bar->applyInterfaceTexts();
    }
    contextMenu.applyMenuLanguage(interfaceLanguagePosition);
    labelExplanationOrLogButton();
    updateStartHints();
}

void MainWindow::populateAIRoleDropdown() {
    const std::vector<std::string> names = appTexts.getLocalizedRoleNames(interfaceLanguagePosition);
    aiRolePosition = appConfig.getPosition(settings_keys::aiRoleIndex, static_cast<int>(names.size()));
    // The position was checked against the number of names, not of traits, so the index is capped
    // here: with 5 traits, position 6 would give entry 4.
    currentRole = allRoleTraits()[std::min<std::size_t>(aiRolePosition, allRoleTraits().size() - 1)].role;
    const auto guard = updatingAIRoleDropdown.block();
    setDropDownItems(form.dropdownAIRole, names);
    selectPosition(form.dropdownAIRole, aiRolePosition);
}

void MainWindow::populateInterfaceLanguageDropdown() {
    const auto& languages = appCatalog.interfaceLanguages;
    interfaceLanguagePosition =
        appConfig.getPosition(settings_keys::interfaceLanguageIndex, static_cast<int>(languages.size()));
    // An empty catalogue gives an empty language, because there is no entry 0 to read.
    interfaceLanguage = languages.empty() ? std::string() : languages[interfaceLanguagePosition];
    const auto guard = updatingInterfaceLanguageDropdown.block();
    setDropDownItems(form.dropdownInterfaceLanguage, languages);
    selectPosition(form.dropdownInterfaceLanguage, interfaceLanguagePosition);
}

void MainWindow::populateTranslationLanguageDropdown() {
    const auto& languages = appCatalog.translationLanguages;
    translationLanguagePosition =
        appConfig.getPosition(settings_keys::translationLanguageIndex, static_cast<int>(languages.size()));
    translationLanguage = languages.empty() ? std::string() : languages[translationLanguagePosition];
    const auto guard = updatingTranslationLanguageDropdown.block();
    setDropDownItems(form.dropdownTranslationLanguage, languages);
    selectPosition(form.dropdownTranslationLanguage, translationLanguagePosition);
}

// Offers the catalogue models whose id is listed for the role's model type. The two vectors grow
// in step, so one row number serves for both the shown name and the id.
void MainWindow::populateAIModelDropdown() {
    const ModelType type = roleTraits(currentRole).modelType;
    const ModelNameLists catalogue = appConfig.getModelNameLists();
    const TypeModelLists types = appConfig.getTypeModelLists();
    const std::vector<std::string>& typeIds = types.of(type);

    std::vector<std::string> names;
    std::vector<std::string> ids;
    // Names and ids are paired by index, so only the common length counts: 5 names and 4 ids give
    // 4 pairs.
    const std::size_t count = std::min(catalogue.customNames.size(), catalogue.modelNames.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (std::find(typeIds.begin(), typeIds.end(), catalogue.modelNames[i]) != typeIds.end()) {
            names.push_back(catalogue.customNames[i]);
            ids.push_back(catalogue.modelNames[i]);
        }
    }

    // The role's own last choice wins over the position shared by its model type.
    const std::string& chosen = sessions[currentRole].model;
    // The session keeps the display name, not the id. With rows A, B, C and "B" chosen, the
    // position is 1 and ids[1] becomes the current model; a choice that is no longer listed falls
    // back to the position saved for the type.
    const auto found = chosen.empty() ? names.end() : std::find(names.begin(), names.end(), chosen);
    const int position = found != names.end() ? static_cast<int>(found - names.begin())
                                              : appConfig.getPosition(settings_keys::modelIndexKey(type),
                                                                      static_cast<int>(names.size()));
    currentAIModel = ids.empty() ? std::string() : ids[position];
    {
        const auto guard = updatingAIModelDropdown.block();
        setDropDownItems(form.dropdownAIModel, names);
        selectPosition(form.dropdownAIModel, position);
    }
    // These run after currentAIModel is set, since the hints are worked out from it.
    updateControlsSensitivity();
    updateStartHints();
    adjustAreasToModel();
}

void MainWindow::updateSpeakerConfigurationTooltip() {
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->updateSpeakerConfigurationTooltip();
    }
}

void MainWindow::whenDropdownAIRoleChanged() {
    if (updatingAIRoleDropdown.pending()) {
        return;
    }
    const int position = selectedPosition(form.dropdownAIRole);
    // The upper bound protects the index into allRoleTraits below; a negative position means no
    // row is selected.
    if (position < 0 || position >= static_cast<int>(allRoleTraits().size())) {
        return;
    }
    appConfig.setPosition(settings_keys::aiRoleIndex, position);
    aiRolePosition = position;
    currentRole = allRoleTraits()[position].role;
    // Emitted once the setting and both role fields agree, so a listener finds the new role in
    // place.
    signalAIRoleChanged.emit(position);
    adjustAIRoleInterface();
}

void MainWindow::whenDropdownInterfaceLanguageChanged() {
    if (updatingInterfaceLanguageDropdown.pending()) {
        return;
    }
    const int position = selectedPosition(form.dropdownInterfaceLanguage);
    if (position < 0) {
        return;
    }
    // Comes first, before the texts and the model list are renewed below.
    keepShownInputs();
    appConfig.setPosition(settings_keys::interfaceLanguageIndex, position);
    interfaceLanguagePosition = position;
    interfaceLanguage = appCatalog.interfaceLanguages[position];
    // A settings dialog that was built but is hidden is not told of the change.
    if (builtSettingsDialog && builtSettingsDialog->get_visible()) {
        signalInterfaceLanguageChanged.emit(position);
    }
    applyInterfaceTexts();
    // The refill selects the role's own model again and renews the start hints as well.
    populateAIModelDropdown();
}

void MainWindow::whenDropdownAIModelChanged() {
    if (updatingAIModelDropdown.pending()) {
        return;
    }
    // The options as they stand go with the role: the new model's lists keep the choices they also have.
    keepShownInputs();
    const guint selected = form.dropdownAIModel.get_selected();
    if (selected == GTK_INVALID_LIST_POSITION) {
        return;
    }
    const ModelType type = roleTraits(currentRole).modelType;
    // This is a row of the filtered list, so it is saved under the key of the model type, the same
    // one populateAIModelDropdown reads.
    appConfig.setPosition(settings_keys::modelIndexKey(type), static_cast<int>(selected));
    if (const Glib::ustring name = getSelectedItemText(form.dropdownAIModel); !name.empty()) {
        sessions[currentRole].model = name.raw();
        const ModelNameLists catalogue = appConfig.getModelNameLists();
        const auto& names = catalogue.customNames;
        // The row cannot index the catalogue, because the list was filtered: if only entries 1 and
        // 3 fit the type, row 1 is entry 3. The id is therefore looked up by name.
        const auto found = std::find(names.begin(), names.end(), name.raw());
        // A name without an id at the same index leaves currentAIModel as it was.
        if (const auto index = static_cast<std::size_t>(found - names.begin());
            found != names.end() && index < catalogue.modelNames.size()) {
            currentAIModel = catalogue.modelNames[index];
        }
    }
    adjustAreasToModel();
    updateSpeakerConfigurationTooltip();
    // A model the user picked may need another provider's key.
    readKeyPresence();
    // The key reading normally answers later from its thread and renews the hints again; until
    // then they show the key presence already known.
    updateStartHints();
}

void MainWindow::whenDropdownTranslationLanguageChanged() {
    if (updatingTranslationLanguageDropdown.pending()) {
        return;
    }
    const int position = selectedPosition(form.dropdownTranslationLanguage);
    if (position < 0) {
        return;
    }
    appConfig.setPosition(settings_keys::translationLanguageIndex, position);
    translationLanguagePosition = position;
    translationLanguage = appCatalog.translationLanguages[position];
}
