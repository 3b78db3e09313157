#pragma once

#include "config/SettingsKeys.h"
#include "layout/UpdateBlocker.h"
#include "settings/SettingsContext.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/label.h>
#include <gtkmm/sizegroup.h>

#include <string>
#include <vector>

// Where generated speech or images are saved: a file name, a file type that the role's chosen model can produce and
// a folder chosen with the desktop's folder chooser. The joined path is written the moment all three are present.
class SettingsOutputFileSection : public Gtk::Box {
public:
    enum class Kind { Speech, Image };

    SettingsOutputFileSection(SettingsContext& context, Kind kind);

    void connectHandlers();

    // Shows the configured path (corrected for the handed-over model) without writing anything.
    void loadFileSettings();
    // Writes folder + name + type under the section's key when all three are present.
    void saveFilePath();
    // Opens the folder chooser in the folder of the configured path when that folder exists; otherwise images start
    // in the user's Pictures folder and speech wherever the desktop chooses.
    void chooseFolder();
    // What accepting the chooser does.
    void applyChosenFolder(const std::string& folder);

    void updateTexts(int labelWidth);

    // The model whose output the section configures: the one chosen for the speaker (tts) or the image role.
    std::string getModelId() const;
    // The file types that model can produce.
    std::vector<std::string> getFileTypes() const;
    // The settings key of the output path.
    settings_keys::TextKey getPathKey() const;

    Gtk::Box boxNameRow{Gtk::Orientation::HORIZONTAL};
    Gtk::Label labelFileName;
    Gtk::Entry entryFileName;
    Gtk::DropDown dropdownFileType;
    Gtk::Box boxFolderRow{Gtk::Orientation::HORIZONTAL};
    Gtk::Label labelFolder;
    Gtk::Button buttonSet;
    Gtk::Entry entryFolder;
    // Kept while the chooser is open.
    Glib::RefPtr<Gtk::FileChooserNative> folderChooser;

private:
    std::string chooserStartFolder() const;

    SettingsContext& context;
    Kind kind;
    // Lines up the entries of the two rows.
    Glib::RefPtr<Gtk::SizeGroup> captionSizes;
    UpdateBlocker loading;
};
