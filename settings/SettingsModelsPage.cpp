/*
 * Runs the model catalogue editor as a small state machine over mode: Viewing shows a stored
 * model, while Modifying and Adding open the form. Button handlers set the mode and call
 * refreshModelEditor, which shows the matching rows and fills the form from the configuration.
 * Edits pass through whenModelFormChanged, which guesses the provider and updates the Save button,
 * until Save checks the form, writes it and refills the list. Setting a widget runs the same
 * handlers as a user's action, so the UpdateBlocker members mark changes made by the code.
 * Positions in the type and provider drop-downs serve as indexes into the context's catalogue, so
 * both must keep the same order.
 */
#include "settings/SettingsModelsPage.h"

#include "config/TextHelpers.h"
#include "layout/AccessibleNames.h"
#include "layout/AppLayoutBuilder.h"
#include "layout/DropDownItems.h"
#include "settings/SettingsWidgets.h"
#include "text/ProviderTraits.h"

#include <algorithm>
#include <optional>
#include <set>

using namespace settings_widgets;

namespace {

// Gives the index of the first match, or -1 when the item is absent: "b" in {"a", "b"} gives 1 and
// "c" gives -1. Callers pass the -1 on as "nothing selected".
int positionOf(const std::vector<std::string>& list, const std::string& item) {
    const auto found = std::find(list.begin(), list.end(), item);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

// The drop-down lists the catalogue's provider ids.
int positionOf(const std::vector<std::string>& providers, std::optional<Provider> provider) {
    // No provider gives -1, the same result as a provider whose id is not in the list.
    return provider ? positionOf(providers, std::string(providerTraits(*provider).id)) : -1;
}

} // namespace

SettingsModelsPage::SettingsModelsPage(SettingsContext& context)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 5), buttonProviderList(context), context(context),
      captionSizes(Gtk::SizeGroup::create(Gtk::SizeGroup::Mode::HORIZONTAL)) {
    set_margin(15);
    // The size group gives the four captions one common width, so the inputs beside them start at
    // the same place.
    for (Gtk::Widget* caption :
         std::initializer_list<Gtk::Widget*>{&labelCustomName, &labelModelId, &labelType, &labelProvider})
        captionSizes->add_widget(*caption);
    for (Gtk::Widget* input :
         std::initializer_list<Gtk::Widget*>{&entryCustomName, &entryModelId, &dropdownType, &dropdownProvider})
        input->set_hexpand(true);
    AppLayoutBuilder::addToToolbar(boxCustomNameRow, "  ", {{&labelCustomName, &entryCustomName}});
    AppLayoutBuilder::addToToolbar(boxModelIdRow, "  ", {{&labelModelId, &entryModelId, &buttonProviderList}});
    // Turns the selected row into a provider through the catalogue's id at that position. The
    // result is empty when nothing is selected or when the id has no traits. The lambda names
    // this->context because the constructor's parameter hides the member and is not captured.
    buttonProviderList.providerToAsk = [this] {
        const int position = selectedPosition(dropdownProvider);
        const auto& providers = this->context.catalog.providers;
        const ProviderTraits* traits = position >= 0 && position < static_cast<int>(providers.size())
                                           ? findProviderTraits(providers[position])
                                           : nullptr;
        return traits != nullptr ? std::optional<Provider>(traits->provider) : std::nullopt;
    };
    // Reads the configuration on each call, so models added or removed since the last call are
    // taken into account.
    buttonProviderList.registeredIds = [this] {
        const std::vector<std::string> ids = this->context.config.getModelNameLists().modelNames;
        return std::set<std::string>(ids.begin(), ids.end());
    };
    AppLayoutBuilder::addToToolbar(boxTypeRow, "  ", {{&labelType, &dropdownType}});
    AppLayoutBuilder::addToToolbar(boxProviderRow, "  ", {{&labelProvider, &dropdownProvider}});
    AppLayoutBuilder::addToToolbar(
        boxButtons, "  ",
        {{&buttonModify, 80}, {&buttonRemove, 80}, {&buttonAdd, 80}, {&buttonSave, 80}, {&buttonCancel, 80}});
    boxButtons.set_halign(Gtk::Align::CENTER);
    labelAccessibly(entryCustomName, labelCustomName);
    labelAccessibly(entryModelId, labelModelId);
    labelAccessibly(dropdownType, labelType);
    labelAccessibly(dropdownProvider, labelProvider);
    labelMessage.set_xalign(0.0f);
    labelMessage.set_wrap(true);
    AppLayoutBuilder::addToBox(*this, {&dropdownModels, &boxCustomNameRow, &boxModelIdRow, &boxTypeRow, &boxProviderRow,
                                       &labelMessage, &boxButtons});
}

// All four form inputs share one handler, which therefore has to work out for itself whether the
// provider or something else changed. Call this once, or each click would be handled twice.
void SettingsModelsPage::connectHandlers() {
    dropdownModels.property_selected().signal_changed().connect(
        sigc::mem_fun(*this, &SettingsModelsPage::whenModelSelected));
    entryCustomName.signal_changed().connect(sigc::mem_fun(*this, &SettingsModelsPage::whenModelFormChanged));
    entryModelId.signal_changed().connect(sigc::mem_fun(*this, &SettingsModelsPage::whenModelFormChanged));
    dropdownType.property_selected().signal_changed().connect(
        sigc::mem_fun(*this, &SettingsModelsPage::whenModelFormChanged));
    dropdownProvider.property_selected().signal_changed().connect(
        sigc::mem_fun(*this, &SettingsModelsPage::whenModelFormChanged));
    buttonModify.signal_clicked().connect(sigc::mem_fun(*this, &SettingsModelsPage::whenButtonModifyModelClicked));
    buttonRemove.signal_clicked().connect(sigc::mem_fun(*this, &SettingsModelsPage::whenButtonRemoveModelClicked));
    buttonAdd.signal_clicked().connect(sigc::mem_fun(*this, &SettingsModelsPage::whenButtonAddModelClicked));
    buttonSave.signal_clicked().connect(sigc::mem_fun(*this, &SettingsModelsPage::whenButtonSaveModelClicked));
    buttonCancel.signal_clicked().connect(sigc::mem_fun(*this, &SettingsModelsPage::whenButtonCancelModelClicked));
    buttonProviderList.signalModelPicked.connect(sigc::mem_fun(*this, &SettingsModelsPage::whenProviderModelPicked));
}

void SettingsModelsPage::fillModelList() {
    {
        // Blocks whenModelSelected while the items are replaced, because the selection passes
        // through states that nobody chose. The block ends before the editor is refreshed.
        const auto guard = fillingModelList.block();
        const ModelNameLists lists = context.config.getModelNameLists();
        const int count = static_cast<int>(lists.customNames.size());
        setDropDownItems(dropdownModels, lists.customNames);
        int position;
        // The position depends on the mode that is just ending. A modified model keeps its row, an
        // added one is looked for in the last row, and otherwise the drop-down's own position is
        // limited to the list: with 3 models, position 3 becomes 2.
        if (mode == Modifying) {
            position = std::min(modifiedModel, count - 1);
        } else if (mode == Adding) {
            position = count - 1;
        } else {
            position = selectedPosition(dropdownModels);
            if (position >= count)
                position = count - 1;
        }
        // After this the position is -1 only for an empty list; with at least one model some row
        // is always selected.
        if (position < 0 && count > 0)
            position = 0;
        selectPosition(dropdownModels, position);
        // whenModelSelected is blocked, so selectedModel has to be set by hand.
        selectedModel = position;
    }
    // The mode may change only now, after it has decided the position above.
    mode = Viewing;
    refreshModelEditor();
}

void SettingsModelsPage::refreshModelEditor() {
    const bool viewing = mode == Viewing;
    dropdownModels.set_visible(viewing);
    boxCustomNameRow.set_visible(!viewing);
    // The id row stays visible while viewing, as a read-only display of the stored id.
    entryModelId.set_editable(!viewing);
    buttonProviderList.set_visible(!viewing);
    // Closes the provider's list together with its button, as a model can only be picked into an
    // open form.
    if (viewing)
        buttonProviderList.popdown();
    boxTypeRow.set_visible(!viewing);
    boxProviderRow.set_visible(!viewing);
    buttonModify.set_visible(viewing);
    buttonRemove.set_visible(viewing);
    buttonAdd.set_visible(viewing);
    buttonSave.set_visible(!viewing);
    buttonCancel.set_visible(!viewing);

    const ModelNameLists lists = context.config.getModelNameLists();
    // Both lists are indexed with the same position, so it has to lie within both of them.
    const auto inCatalogue = [&lists](int position) {
        return position >= 0 && position < static_cast<int>(lists.customNames.size()) &&
               position < static_cast<int>(lists.modelNames.size());
    };
    // Filling the form is no choice of the user's.
    const auto filling = fillingForm.block();
    // The form is about to hold another entry, so a name filled in by an earlier pick no longer
    // counts as replaceable.
    nameFilledByPick.clear();
    if (mode == Viewing) {
        // With an empty catalogue selectedModel is -1, so both entries are emptied and Modify and
        // Remove are disabled.
        const bool shown = inCatalogue(selectedModel);
        entryCustomName.set_text(shown ? lists.customNames[selectedModel] : "");
        entryModelId.set_text(shown ? lists.modelNames[selectedModel] : "");
        buttonModify.set_sensitive(shown);
        buttonRemove.set_sensitive(shown);
    } else if (mode == Adding) {
        // A new entry starts with the first type and provider, and the provider follows the typed
        // names until the user picks one.
        providerPicked = false;
        entryCustomName.set_text("");
        entryModelId.set_text("");
        selectPosition(dropdownType, 0);
        selectPosition(dropdownProvider, 0);
    } else if (inCatalogue(selectedModel)) {
        modifiedModel = selectedModel;
        const std::string& modelId = lists.modelNames[selectedModel];
        const int provider = positionOf(context.catalog.providers, context.config.getProviderOfModel(modelId));
        // A stored model keeps its provider unless the user picks another; only one without a provider is guessed.
        providerPicked = provider >= 0;
        // The provider is selected before the names are set. For a stored model without a
        // provider, setting the names runs whenModelFormChanged, which may guess one; selecting
        // position -1 afterwards would wipe out that guess.
        selectPosition(dropdownProvider, provider);
        selectPosition(dropdownType, positionOf(context.catalog.modelTypes, context.config.getTypeOfModel(modelId)));
        entryCustomName.set_text(lists.customNames[selectedModel]);
        entryModelId.set_text(modelId);
    }
    // Takes the filled-in provider as the starting point, otherwise the next edit of a name would
    // look like a provider pick.
    shownProvider = selectedPosition(dropdownProvider);
    showMessage("");
    updateModelSaveButton();
}

// The Save button is hidden while viewing. In the form, names made up of blanks count as empty,
// since the trimmed texts are tested.
void SettingsModelsPage::updateModelSaveButton() {
    if (mode == Viewing)
        return;
    buttonSave.set_sensitive(!typedCustomName().empty() && !typedModelId().empty() &&
                             selectedPosition(dropdownType) >= 0 && selectedPosition(dropdownProvider) >= 0);
}

void SettingsModelsPage::fillTypeList(bool keepSelection) {
    const auto guard = fillingTypeList.block();
    // Has to be read before the items are replaced, because the drop-down may lose its selection
    // then.
    const int previous = selectedPosition(dropdownType);
    setDropDownItems(dropdownType, context.texts.getLocalizedModelTypeNames(context.languagePosition));
    if (keepSelection)
        selectPosition(dropdownType, previous);
}

void SettingsModelsPage::fillProviderList(bool keepSelection) {
    // Without this guard, replacing the provider names could pass for a pick by the user and stop
    // the guessing.
    const auto guard = fillingProviderList.block();
    const int previous = selectedPosition(dropdownProvider);
    setDropDownItems(dropdownProvider, context.texts.getLocalizedProviderNames(context.languagePosition));
    if (keepSelection)
        selectPosition(dropdownProvider, previous);
}

void SettingsModelsPage::whenModelFormChanged() {
    // Leaves before shownProvider is touched, so refilling a list does not move the reference
    // position for detecting picks.
    if (context.opening.pending() || mode == Viewing || fillingTypeList.pending() || fillingProviderList.pending())
        return;
    // The provider was picked by the user if its position moved while neither the form was being
    // filled nor a guess applied. If shownProvider is 0 and a typed id leads to a guess of 2, the
    // guard keeps that move from counting and shownProvider becomes 2. If the user then chooses 1,
    // it differs from 2 and providerPicked is set.
    if (!fillingForm.pending() && !guessingProvider.pending() && selectedPosition(dropdownProvider) != shownProvider)
        providerPicked = true;
    if (!providerPicked) {
        const std::string guess = AppConfig::guessProviderFromNames(typedCustomName(), typedModelId());
        const int guessed = positionOf(context.catalog.providers, guess);
        // Names that point to no listed provider leave the selection as it is.
        if (guessed >= 0) {
            // Selecting the guess calls this method again from within. The guard keeps that inner
            // call from taking the guess for a pick.
            const auto guard = guessingProvider.block();
            selectPosition(dropdownProvider, guessed);
        }
    }
    // Recorded on each pass, so the next call compares with the provider that is selected now.
    shownProvider = selectedPosition(dropdownProvider);
    updateModelSaveButton();
}

std::string SettingsModelsPage::typedCustomName() const {
    return trimText(entryCustomName.get_text());
}

std::string SettingsModelsPage::typedModelId() const {
    return trimText(entryModelId.get_text());
}

// Follows the drop-down only for real choices; fillModelList sets selectedModel itself while it
// refills the list.
void SettingsModelsPage::whenModelSelected() {
    if (context.opening.pending() || fillingModelList.pending())
        return;
    const int position = selectedPosition(dropdownModels);
    if (position < 0)
        return;
    selectedModel = position;
    refreshModelEditor();
}

void SettingsModelsPage::whenButtonModifyModelClicked() {
    if (selectedModel < 0)
        return;
    mode = Modifying;
    // Save writes to this row, so it is fixed when the form opens.
    modifiedModel = selectedModel;
    refreshModelEditor();
}

void SettingsModelsPage::whenButtonAddModelClicked() {
    mode = Adding;
    refreshModelEditor();
}

// selectedModel was not touched by the form, so the editor returns to the same model and reloads
// its stored values, dropping whatever was typed.
void SettingsModelsPage::whenButtonCancelModelClicked() {
    mode = Viewing;
    refreshModelEditor();
}

void SettingsModelsPage::whenProviderModelPicked(const ListedModel& model) {
    if (mode == Viewing)
        return;
    // The id came from this provider, whatever words it holds (a gateway may serve claude-* ids), so the names no
    // longer move the provider.
    providerPicked = true;
    // Uses the provider that was asked for the list, which need not be the one selected in the
    // drop-down now. If it is not in the catalogue, the drop-down keeps its selection.
    const int asked = positionOf(context.catalog.providers, buttonProviderList.askedProvider());
    if (asked >= 0) {
        const auto guard = guessingProvider.block();
        selectPosition(dropdownProvider, asked);
    }
    // A name the previous pick filled in belongs to that model; a name the user typed, or the stored one of a model
    // being modified, stays.
    if (typedCustomName().empty() ||
        (!nameFilledByPick.empty() && entryCustomName.get_text().raw() == nameFilledByPick)) {
        // Falls back to the id for a model without a display name. If a pick filled in "Model A"
        // and the text is still exactly that, the next pick replaces it; edited to "My A", it
        // stays. The comparison uses the untrimmed text, so even an added blank counts as an edit.
        nameFilledByPick = model.displayName.empty() ? model.id : model.displayName;
        entryCustomName.set_text(nameFilledByPick);
    }
    entryModelId.set_text(model.id);
    // A type missing from the catalogue gives -1, and Save stays disabled for as long as no type
    // is selected.
    selectPosition(dropdownType, positionOf(context.catalog.modelTypes, model.type));
    showMessage("");
}

// Removes the model at once, with no question asked here. The list is refilled before the main
// window is told, so selectedModel already fits the shorter catalogue when listeners run.
void SettingsModelsPage::whenButtonRemoveModelClicked() {
    if (selectedModel < 0)
        return;
    context.config.removeModel(selectedModel);
    fillModelList();
    context.notifySettingsChanged();
}

// An empty key clears the label without looking up a text.
void SettingsModelsPage::showMessage(const std::string& key) {
    messageKey = key;
    labelMessage.set_text(key.empty() ? std::string() : context.text(key));
}

void SettingsModelsPage::whenButtonSaveModelClicked() {
    if (mode == Viewing)
        return;
    const ModelNameLists lists = context.config.getModelNameLists();
    // Blanks around a pasted name would make an id no provider knows.
    const std::string customName = typedCustomName();
    const std::string modelId = typedModelId();
    const int typePosition = selectedPosition(dropdownType);
    const int providerPosition = selectedPosition(dropdownProvider);
    using settings_rules::ModelSaveCheck;
    // The last argument is the row being modified, or -1 for a new model. Each outcome other than
    // Accepted returns with the mode unchanged, so the form stays open with the typed values.
    switch (settings_rules::checkModelSave(lists, customName, modelId, typePosition >= 0, providerPosition >= 0,
                                           mode == Modifying ? modifiedModel : -1)) {
    // Ends without a message, as the Save button is already disabled for a form with an empty name
    // or no selection.
    case ModelSaveCheck::Incomplete:
        return;
    case ModelSaveCheck::MissingProvider:
        showMessage("please_select_ai_provider");
        return;
    case ModelSaveCheck::ForbiddenCharacters:
        showMessage("model_name_invalid_characters");
        return;
    case ModelSaveCheck::NameExists:
        showMessage("name_exists");
        return;
    case ModelSaveCheck::Accepted:
        break;
    }
    // Turns the drop-down positions into the ids that are stored. With at(), a position outside
    // the catalogue throws instead of reading beyond the list.
    const std::string& providerId = context.catalog.providers.at(providerPosition);
    const std::string& typeId = context.catalog.modelTypes.at(typePosition);
    // Viewing was ruled out at the top, so the other branch means Modifying.
    if (mode == Adding)
        context.config.addModel(customName, modelId, providerId, typeId);
    else
        context.config.modifyModel(modifiedModel, customName, modelId, providerId, typeId);
    // Must run while mode still says Adding or Modifying, since that decides which row is selected
    // afterwards; it then sets the mode back to Viewing itself.
    fillModelList();
    context.notifySettingsChanged();
}

// Renews captions and buttons; the names inside the type and provider drop-downs are renewed by
// fillTypeList and fillProviderList.
void SettingsModelsPage::updateTexts(const settings_rules::LabelWidths& widths) {
    setCaption(labelCustomName, context.text("ai_model_custom_name"), widths.modelForm);
    setCaption(labelModelId, context.text("ai_model_name"), widths.modelId);
    setCaption(labelType, context.text("ai_model_type"), widths.modelForm);
    setCaption(labelProvider, context.text("ai_provider"), widths.modelForm);
    buttonModify.set_label(context.text("modify"));
    buttonRemove.set_label(context.text("remove"));
    buttonAdd.set_label(context.text("add"));
    buttonSave.set_label(context.text("save"));
    buttonCancel.set_label(context.text("cancel"));
    buttonProviderList.updateTexts();
    setAccessibleLabel(dropdownModels, context.text("ai_models"));
    // Looks the current message up again, so an error on display changes language along with the
    // captions.
    showMessage(messageKey);
}
