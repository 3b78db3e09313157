#pragma once

#include "layout/UpdateBlocker.h"
#include "settings/ProviderModelPicker.h"
#include "settings/SettingsContext.h"
#include "settings/SettingsRules.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/sizegroup.h>

// The model catalogue: view a registered model, modify or remove it, or add a new one. While the user types, the
// provider is guessed from the names. Saved changes are written at once and announced to the main window.
class SettingsModelsPage : public Gtk::Box {
public:
    enum Mode { Viewing = 0, Modifying = 1, Adding = 2 };

    explicit SettingsModelsPage(SettingsContext& context);

    void connectHandlers();

    // Refills the models drop-down from the catalogue, picks the selection for the mode, then views it.
    void fillModelList();
    // Shows the rows and buttons of the mode and fills the form.
    void refreshModelEditor();
    void updateModelSaveButton();
    // Localized type and provider names; keepSelection restores the positions chosen before.
    void fillTypeList(bool keepSelection);
    void fillProviderList(bool keepSelection);
    void setMode(Mode newMode) { mode = newMode; }
    Mode getMode() const { return mode; }
    void updateTexts(const settings_rules::LabelWidths& widths);

    void whenModelSelected();
    void whenModelFormChanged();
    void whenButtonModifyModelClicked();
    void whenButtonRemoveModelClicked();
    void whenButtonAddModelClicked();
    void whenButtonSaveModelClicked();
    void whenButtonCancelModelClicked();
    // A model chosen from the provider's list fills the form (the name only where it is empty or the previous pick
    // filled it); nothing is stored until Save.
    void whenProviderModelPicked(const ListedModel& model);

    Gtk::DropDown dropdownModels;
    Gtk::Box boxCustomNameRow{Gtk::Orientation::HORIZONTAL};
    Gtk::Label labelCustomName;
    Gtk::Entry entryCustomName;
    Gtk::Box boxModelIdRow{Gtk::Orientation::HORIZONTAL};
    Gtk::Label labelModelId;
    Gtk::Entry entryModelId;
    ProviderModelPicker buttonProviderList;
    Gtk::Box boxTypeRow{Gtk::Orientation::HORIZONTAL};
    Gtk::Label labelType;
    Gtk::DropDown dropdownType;
    Gtk::Box boxProviderRow{Gtk::Orientation::HORIZONTAL};
    Gtk::Label labelProvider;
    Gtk::DropDown dropdownProvider;
    Gtk::Label labelMessage;
    Gtk::Box boxButtons{Gtk::Orientation::HORIZONTAL};
    Gtk::Button buttonModify;
    Gtk::Button buttonRemove;
    Gtk::Button buttonAdd;
    Gtk::Button buttonSave;
    Gtk::Button buttonCancel;

private:
    void showMessage(const std::string& key);
    // The names as they are checked and stored: without blanks at either end.
    std::string typedCustomName() const;
    std::string typedModelId() const;

    SettingsContext& context;
    // Lines up the inputs of the form rows.
    Glib::RefPtr<Gtk::SizeGroup> captionSizes;
    Mode mode = Viewing;
    int selectedModel = -1;
    int modifiedModel = -1;
    UpdateBlocker fillingModelList;
    UpdateBlocker fillingTypeList;
    UpdateBlocker fillingProviderList;
    UpdateBlocker fillingForm;
    UpdateBlocker guessingProvider;
    // Set once the user picks a provider for the entry in the form (or when a stored model with a provider is
    // modified); from then on the names no longer move the provider.
    bool providerPicked = false;
    // The provider position last seen by whenModelFormChanged, to tell a pick from a change of a name.
    int shownProvider = -1;
    // The name the last pick from the provider's list put into the form, while the form is the same ("" when none).
    std::string nameFilledByPick;
    // The key of the message shown, so that it follows the interface language.
    std::string messageKey;
};
