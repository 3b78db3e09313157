#pragma once

#include "layout/UpdateBlocker.h"
#include "settings/SettingsContext.h"

#include <gtkmm/box.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

// The product name, version and note, and the licence of the program and of the libraries it links.
class SettingsAboutPage : public Gtk::Box {
public:
    // The build's version (project() in CMakeLists.txt).
    static const char* const productVersion;

    explicit SettingsAboutPage(SettingsContext& context);

    void connectHandlers();

    void setLicensePosition(int position) { licensePosition = position; }
    int getLicensePosition() const { return licensePosition; }
    // Localized licence page names; selects the licence page position.
    void fillLicenseList();
    void showLicenseText();
    // The about text (product, version, note) and the caption; the licence text is rebuilt by showLicenseText.
    void updateTexts();

    void whenLicenseSelected();

    Gtk::Label labelAbout;
    Gtk::Label labelLicense;
    Gtk::DropDown dropdownLicense;
    Gtk::ScrolledWindow scrolledwindowLicense;
    Gtk::TextView textviewLicense;

private:
    SettingsContext& context;
    int licensePosition = 0;
    UpdateBlocker fillingLicenseList;
};
