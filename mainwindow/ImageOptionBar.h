#pragma once

#include "communication/CommunicationData.h"
#include "config/SettingsKeys.h"
#include "layout/UpdateBlocker.h"
#include "mainwindow/WindowAreaContext.h"

#include <gtkmm/box.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <array>
#include <map>
#include <string_view>

// The image role's option toolbar: nine caption/control pairs, of which the current image model decides which are
// shown. The pairs wrap onto more rows when the form is narrower than all of them, so they never widen the window.
// Every choice is remembered in the role's settings file; a request carries the options' current values. The window
// places the bar in its form and registers its widgets under their names, so the role table shows, stores and restores
// them like any other element.
class ImageOptionBar : public Gtk::Box {
public:
    explicit ImageOptionBar(WindowAreaContext& context);
    ImageOptionBar(const ImageOptionBar&) = delete;
    ImageOptionBar& operator=(const ImageOptionBar&) = delete;

    // The bar itself under "boxToolBarImageGeneration", the option drop-downs and the two entries.
    void registerNamedWidgets(std::map<std::string_view, Gtk::Widget*>& namedWidgets);
    // Whether a widget name is one of those (the window builds the bar when one of them is asked for).
    static bool ownsWidget(std::string_view name);

    // Shows the options of the current model, fills their lists and selects the remembered choices: the role's
    // values in memory once the user has been in the role, the saved positions before. Only in the image role.
    void adjustImageGenerationToolbar();
    // Empties both compression entries (a role's inputs are cleared before its values come back).
    void clearEntries();
    // The options as shown go into the image role's session (when the role is left), and its entries come back.
    void keepChoices(RoleSession& session) const;
    void showKeptEntries();
    // Captions, and the marks of compression entries that hold no percentage, in the interface language.
    void applyInterfaceTexts();
    // The image fields of a request: the options as shown, the output format of the current model.
    void fillRequest(CommunicationRequestData& request) const;

    Gtk::Label labelImageSize;
    Gtk::Label labelImageQuality;
    Gtk::Label labelImageStyle;
    Gtk::Label labelImageBackground;
    Gtk::Label labelImagenAspectRatio;
    Gtk::Label labelImagenAddWatermark;
    Gtk::Label labelGeminiImageSize;
    Gtk::Label labelImagenCompressionQuality;
    Gtk::Label labelOpenAIOutputCompression;

    Gtk::DropDown dropdownImageSize;
    Gtk::DropDown dropdownImageQuality;
    Gtk::DropDown dropdownImageStyle;
    Gtk::DropDown dropdownImageBackground;
    Gtk::DropDown dropdownImagenAspectRatio;
    Gtk::DropDown dropdownImagenAddWatermark;
    Gtk::DropDown dropdownGeminiImageSize;

    Gtk::Entry entryImagenCompressionQuality;
    Gtk::Entry entryOpenAIOutputCompression;

private:
    // An option drop-down with its remembered position, its key in the role's settings file and its name.
    struct ImageOptionControl {
        Gtk::DropDown* dropDown;
        int* position;
        settings_keys::RoleKey key;
        const char* name;
    };
    std::array<ImageOptionControl, 7> imageOptionControls();

    // Puts a caption and its control into a cell of the option rows, shown exactly while the control is.
    void addOption(Gtk::Label& caption, Gtk::Widget& control, int width);

    // Puts the role's stored choices back into the option controls.
    void restoreImageRoleValues();
    // Saved image options as the toolbar reads them: a number (or the fallback), and the two compressions
    // pulled into their ranges.
    int savedImageNumber(settings_keys::RoleKey key, int fallback) const;
    int savedImagenCompressionQuality() const;
    int savedOpenAIOutputCompression() const;

    void whenImageOptionChanged(Gtk::DropDown& dropDown);
    void whenEntryImagenCompressionQualityChanged();
    void whenEntryOpenAIOutputCompressionChanged();
    // A percentage in the entry becomes the number sent and is saved under the key; any text is marked or not.
    void whenCompressionEntryChanged(Gtk::Entry& entry, int& sent, settings_keys::RoleKey key);
    // Marks an entry whose text is not a percentage, naming the number that is sent instead.
    void markCompressionEntry(Gtk::Entry& entry, int sent);

    WindowAreaContext& context;

    Gtk::FlowBox optionRows;

    // Remembered positions of the seven drop-downs, and the two compressions a request sends.
    int imageSizePosition = 0;
    int imageQualityPosition = 0;
    int imageStylePosition = 0;
    int imageBackgroundPosition = 0;
    int imagenAspectRatioPosition = 0;
    int imagenAddWatermarkPosition = 0;
    int geminiImageSizePosition = 0;
    int imagenCompressionQuality = 95;
    int openAIOutputCompression = 100;

    // Pending while the lists are rebuilt and their choices selected: the change handlers then write nothing.
    UpdateBlocker updatingImageToolbar;
};
