#pragma once

#include "contextmenu/AppContextMenu.h"
#include "settings/SettingsAboutPage.h"
#include "settings/SettingsAdvancedPage.h"
#include "settings/SettingsApiKeysPage.h"
#include "settings/SettingsContext.h"
#include "settings/SettingsModelConfigPage.h"
#include "settings/SettingsModelsPage.h"

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/stacksidebar.h>

// Everything inside the settings dialog: the sidebar, the stack of the five pages and the text context menu of
// their entries and text views. Built into the dialog's content area with every page's handlers connected, but
// with nothing loaded; the dialog fills it. Must not outlive the dialog.
class SettingsPages {
public:
    SettingsPages(Gtk::Dialog& dialog, SettingsContext& context);
    SettingsPages(const SettingsPages&) = delete;
    SettingsPages& operator=(const SettingsPages&) = delete;

    Gtk::Box boxMain{Gtk::Orientation::HORIZONTAL, 0};
    Gtk::StackSidebar stackSidebar;
    Gtk::ScrolledWindow scrolledwindowStack;
    Gtk::Stack stack;
    SettingsModelConfigPage modelConfigPage;
    SettingsModelsPage modelsPage;
    SettingsApiKeysPage apiKeysPage;
    SettingsAdvancedPage advancedPage;
    SettingsAboutPage aboutPage;
    // Last, so it goes before the widgets it is attached to.
    AppContextMenu contextMenu;

private:
    void attachContextMenu(SettingsContext& context);
};
