#pragma once

#include "config/AppConfig.h"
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
#include <sigc++/signal.h>

#include <string>

// The settings window: a non-modal dialog with a sidebar of pages. Every field is written the moment it changes,
// except models and API keys, which have their own Save buttons. It reloads everything from the settings files each
// time it is opened, and closing only hides it, so the main window can keep one for its whole life.
class AppSettings : public Gtk::Dialog {
public:
    AppSettings();

    // Emitted after an output path, the role, a model or an API key was stored: the main window reloads its model
    // list and the speaker tooltip.
    sigc::signal<void()> signalSettingsChanged;

    // Run by the main window before it shows the dialog: takes over its interface language, role and model
    // (the model decides the output file types) and the presence of the three API keys, then reloads every page.
    void prepareToShow(int languagePosition, int rolePosition, const std::string& modelId,
                       const ApiKeyPresence& apiKeyPresence);

    // For the main window's signalInterfaceLanguageChanged: relabels the dialog, keeping its selections.
    void whenInterfaceLanguageChanged(int position);
    // For the main window's signalAIRoleChanged: shows that role on the model configuration page.
    void whenRoleChanged(int position);

    // Reloads every page from the settings files.
    void refreshAll();
    // Relabels everything in the current interface language.
    void updateTexts();

    int getInterfaceLanguage() const { return context.languagePosition; }
    int getRolePosition() const { return context.rolePosition; }

    SettingsModelConfigPage& getModelConfigPage() { return modelConfigPage; }
    SettingsModelsPage& getModelsPage() { return modelsPage; }
    SettingsApiKeysPage& getApiKeysPage() { return apiKeysPage; }
    SettingsAdvancedPage& getAdvancedPage() { return advancedPage; }
    SettingsAboutPage& getAboutPage() { return aboutPage; }
    Gtk::Stack& getStack() { return stack; }

protected:
    // Hides the dialog instead of destroying it and brings the main window back to the front.
    bool on_close_request() override;

private:
    static void addDisplayStyleSheet();
    void attachContextMenu();

    SettingsContext context;
    Gtk::Box boxMain{Gtk::Orientation::HORIZONTAL, 0};
    Gtk::StackSidebar stackSidebar;
    Gtk::ScrolledWindow scrolledwindowStack;
    Gtk::Stack stack;
    SettingsModelConfigPage modelConfigPage;
    SettingsModelsPage modelsPage;
    SettingsApiKeysPage apiKeysPage;
    SettingsAdvancedPage advancedPage;
    SettingsAboutPage aboutPage;
    AppContextMenu contextMenu;
};
