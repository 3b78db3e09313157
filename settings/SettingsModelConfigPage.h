#pragma once

#include "layout/UpdateBlocker.h"
#include "settings/SettingsContext.h"
#include "settings/SettingsOutputFileSection.h"
#include "settings/SettingsRules.h"
#include "text/RoleTraits.h"

#include <gtkmm/box.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/textview.h>

#include <string>

// The settings of one role at a time: temperature, role description and requirements of a text role, where the
// speaker saves its audio, where generated images are saved. Every value is written the moment it changes.
class SettingsModelConfigPage : public Gtk::Box {
public:
    explicit SettingsModelConfigPage(SettingsContext& context);

    void connectHandlers();

    // Fills the role drop-down with the localized role names and selects the context's role position.
    void fillRoleList();
    // Shows the rows and sections of the current role.
    void updateRoleSections();
    void loadTextRoleSettings(AiRole role);
    void loadSpeakerFileSettings() { speechSection.loadFileSettings(); }
    void loadImageFileSettings() { imageSection.loadFileSettings(); }
    // Selects a role as if the user had chosen it (positions outside the list are ignored).
    void selectRole(int position);
    void updateTexts(const settings_rules::LabelWidths& widths);

    AiRole getCurrentRole() const { return currentRole; }
    static bool isTextRole(AiRole role);

    void whenRoleSelected();
    void whenTemperatureChanged();
    void whenRoleDescriptionChanged();
    void whenRequirementsChanged();
    void saveSpeakerFilePath() { speechSection.saveFilePath(); }
    void saveImageFilePath() { imageSection.saveFilePath(); }
    void setTTSAudioFileFolder() { speechSection.chooseFolder(); }
    void whenButtonSetImageFileFolderClicked() { imageSection.chooseFolder(); }

    Gtk::Box boxRoleRow{Gtk::Orientation::HORIZONTAL};
    Gtk::Label labelRole;
    Gtk::DropDown dropdownRole;
    Gtk::Box boxTemperatureRow{Gtk::Orientation::HORIZONTAL};
    Gtk::Label labelTemperature;
    Gtk::Entry entryTemperature;
    SettingsOutputFileSection speechSection;
    SettingsOutputFileSection imageSection;
    Gtk::Box boxRoleDescription{Gtk::Orientation::VERTICAL, 0};
    Gtk::Label labelRoleDescription;
    Gtk::ScrolledWindow scrolledwindowRoleDescription;
    Gtk::TextView textviewRoleDescription;
    Gtk::Box boxRequirements{Gtk::Orientation::VERTICAL, 0};
    Gtk::Label labelRequirements;
    Gtk::ScrolledWindow scrolledwindowRequirements;
    Gtk::TextView textviewRequirements;

private:
    void setCurrentRole(int position);

    SettingsContext& context;
    // Lines up the role drop-down and the temperature entry.
    Glib::RefPtr<Gtk::SizeGroup> captionSizes;
    UpdateBlocker fillingRoleList;
    AiRole currentRole = AiRole::Translator;
    // The current role's id, which names its files.
    std::string currentRoleId() const;
};
