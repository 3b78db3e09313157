#pragma once

#include "config/SettingsKeys.h"
#include "layout/UpdateBlocker.h"
#include "settings/SettingsContext.h"
#include "text/ProviderTraits.h"

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/sizegroup.h>

#include <array>

// Switches few users need: the Imagen watermark parameter and the addresses the three services are reached at.
// Written the moment they change.
class SettingsAdvancedPage : public Gtk::Box {
public:
    explicit SettingsAdvancedPage(SettingsContext& context);

    void connectHandlers();

    // The watermark and streaming switches (which write their state back) and the base addresses (which are only
    // shown).
    void loadSettings();
    void updateTexts();

    void whenWatermarkToggled();
    void whenStreamAnswersToggled();
    void whenBaseUrlChanged(int service);

    struct BaseUrlRow {
        BaseUrlRow(settings_keys::TextKey key, std::string defaultUrl) : key(key), defaultUrl(std::move(defaultUrl)) {}
        settings_keys::TextKey key; // its name is also the caption's text key
        std::string defaultUrl;     // used while the setting is empty or unusable
        Gtk::Box box{Gtk::Orientation::HORIZONTAL};
        Gtk::Label label;
        Gtk::Entry entry;
    };

    Gtk::CheckButton checkbuttonWatermark;
    Gtk::CheckButton checkbuttonStreamAnswers;
    Gtk::Label labelBaseUrlNote;
    std::array<BaseUrlRow, 3> baseUrlRows;

private:
    void markUnusable(BaseUrlRow& row);

    SettingsContext& context;
    Glib::RefPtr<Gtk::SizeGroup> captionSizes;
    UpdateBlocker loadingBaseUrls;
};
