/*
 * Lets the user edit where generated speech or images are saved, as a file name, a file type and a
 * folder that are stored together as one path setting. The kind given at construction decides
 * which setting, which model and which list of file types are used. Loading splits the stored path
 * into the widgets; a change of name, type or folder joins them again, writes the setting and
 * announces it. A load blocks saving while it fills the widgets, because filling them emits the
 * same signals as a user's edit.
 */
#include "settings/SettingsOutputFileSection.h"

#include "communication/OutputPaths.h"
#include "layout/AccessibleNames.h"
#include "layout/AppLayoutBuilder.h"
#include "layout/DropDownItems.h"
#include "settings/SettingsRules.h"
#include "settings/SettingsWidgets.h"
#include "text/RoleTraits.h"

#include <giomm/file.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include <glib.h>

using namespace settings_widgets;

SettingsOutputFileSection::SettingsOutputFileSection(SettingsContext& context, Kind kind)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 5), context(context), kind(kind),
      captionSizes(Gtk::SizeGroup::create(Gtk::SizeGroup::Mode::HORIZONTAL)) {
    // The folder changes only through the chooser or a load, so no handler listens to this entry.
    entryFolder.set_editable(false);
    entryFolder.set_hexpand(true);
    AppLayoutBuilder::addToToolbar(boxNameRow, "  ", {{&labelFileName}, {&entryFileName, 160, &dropdownFileType, 100}});
    AppLayoutBuilder::addToToolbar(boxFolderRow, "  ", {{&labelFolder}, {&buttonSet, 60}, {&entryFolder}});
    // A horizontal size group gives both captions the width of the wider one, so the fields after
    // them line up.
    captionSizes->add_widget(labelFileName);
    captionSizes->add_widget(labelFolder);
    labelAccessibly(entryFileName, labelFileName);
    labelAccessibly(entryFolder, labelFolder);
    describeAccessibly(buttonSet, labelFolder);
    append(boxNameRow);
    append(boxFolderRow);
}

void SettingsOutputFileSection::connectHandlers() {
    entryFileName.signal_changed().connect(sigc::mem_fun(*this, &SettingsOutputFileSection::saveFilePath));
    dropdownFileType.property_selected().signal_changed().connect(
        sigc::mem_fun(*this, &SettingsOutputFileSection::saveFilePath));
    buttonSet.signal_clicked().connect(sigc::mem_fun(*this, &SettingsOutputFileSection::chooseFolder));
}

settings_keys::TextKey SettingsOutputFileSection::getPathKey() const {
    return kind == Kind::Speech ? settings_keys::ttsAudioFilePath : settings_keys::imageGenerationFilePath;
}

std::string SettingsOutputFileSection::getModelId() const {
    // The speaker's or the image role's own model, whatever role the main window shows.
    return context.config.getChosenModelOfType(kind == Kind::Speech ? ModelType::Speech : ModelType::Image);
}

// The types depend on the model and its provider, so the list can differ after another model is
// chosen for the role.
std::vector<std::string> SettingsOutputFileSection::getFileTypes() const {
    const std::string modelId = getModelId();
    const std::optional<Provider> provider = context.config.getProviderOfModel(modelId);
    return kind == Kind::Speech ? settings_rules::speechFileTypes(context.catalog, provider, modelId)
                                : settings_rules::imageFileTypes(context.catalog, provider, modelId);
}

void SettingsOutputFileSection::loadFileSettings() {
    // Held until the function returns. Without it, setting the name would run saveFilePath while
    // the folder and type still show the previous values, and that mix would be stored.
    const auto guard = loading.block();
    const std::string modelId = getModelId();
    const auto [path, format] = kind == Kind::Speech ? getSpeechOutputPath(context.config, modelId)
                                                     : getImageOutputPath(context.config, modelId);
    const auto parts = settings_rules::splitOutputPath(path);
    entryFileName.set_text(parts.name);
    entryFolder.set_text(parts.folder);
    const auto types = getFileTypes();
    // The items must be in place before a position among them can be selected.
    setDropDownItems(dropdownFileType, types);
    selectPosition(dropdownFileType, settings_rules::fileTypePosition(types, format));
}

void SettingsOutputFileSection::saveFilePath() {
    if (loading.pending())
        return;
    const std::string type = getSelectedItemText(dropdownFileType);
    // No type is selected, for example while the list is empty; the stored path stays as it was.
    if (type.empty())
        return;
    const std::string path = settings_rules::joinOutputPath(entryFolder.get_text(), entryFileName.get_text(), type);
    // The parts give no usable path, so the last stored one is kept and nothing is announced.
    if (path.empty())
        return;
    context.config.setValue(getPathKey(), path);
    context.notifySettingsChanged();
}

std::string SettingsOutputFileSection::chooserStartFolder() const {
    // The outputs get time-stamped names, so the configured file itself never exists; its folder may.
    const std::string stored = context.config.getValue(getPathKey());
    // A stored /home/u/Music/a.mp3 gives /home/u/Music. A bare a.mp3 gives ".", which fails the
    // absolute path test below and leads to the fallback.
    const std::string folder = stored.empty() ? std::string() : Glib::path_get_dirname(stored);
    if (!folder.empty() && Glib::path_is_absolute(folder) && Glib::file_test(folder, Glib::FileTest::IS_DIR))
        return folder;
    // An empty result makes chooseFolder set no start folder.
    return kind == Kind::Image ? Glib::get_user_special_dir(Glib::UserDirectory::PICTURES) : std::string();
}

void SettingsOutputFileSection::chooseFolder() {
    auto* parent = dynamic_cast<Gtk::Window*>(get_root());
    // Kept in a member because show() returns at once and the answer arrives later; a local
    // reference would release the chooser before the user answers.
    folderChooser = Gtk::FileChooserNative::create(context.text("set_folder"), Gtk::FileChooser::Action::SELECT_FOLDER);
    if (parent != nullptr)
        folderChooser->set_transient_for(*parent);
    const std::string start = chooserStartFolder();
    if (!start.empty()) {
        try {
            folderChooser->set_current_folder(Gio::File::create_for_path(start));
        } catch (const Glib::Error& error) {
            // The chooser then opens wherever the desktop chooses.
            g_warning("Cannot open the folder chooser in %s: %s", start.c_str(), error.what());
        }
    }
    folderChooser->signal_response().connect([this](int response) {
        if (response != Gtk::ResponseType::ACCEPT)
            return;
        auto file = folderChooser->get_file();
        // A location without a local path, such as some network places, is ignored.
        if (file && !file->get_path().empty())
            applyChosenFolder(file->get_path());
    });
    folderChooser->show();
}

void SettingsOutputFileSection::applyChosenFolder(const std::string& folder) {
    entryFolder.set_text(folder);
    // Setting the entry's text triggers no save by itself, so it is requested here.
    saveFilePath();
}

void SettingsOutputFileSection::updateTexts(int labelWidth) {
    setCaption(labelFileName, context.text(kind == Kind::Speech ? "tts_audio_file_name" : "image_file_name"),
               labelWidth);
    setCaption(labelFolder, context.text("folder_to_save_file"), labelWidth);
    buttonSet.set_label(context.text("set"));
    setAccessibleLabel(dropdownFileType, context.text("output_file_type"));
}
