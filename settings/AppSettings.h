#pragma once

#include "config/AppConfig.h"
#include "settings/SettingsContext.h"
#include "settings/SettingsPages.h"

#include <gtkmm/dialog.h>
#include <sigc++/signal.h>

#include <memory>
#include <string>

// The settings window: a non-modal dialog with a sidebar of pages. Every field is written the moment it changes,
// except models and API keys, which have their own Save buttons. It reloads everything from the settings files each
// time it is opened, and closing only hides it, so the main window can keep one for its whole life.
// Most sessions never open it, so only the window itself is made up front; its pages are built the first time they
// are needed (opening, a refresh or a page getter).
class AppSettings : public Gtk::Dialog {
public:
    AppSettings();

    // Emitted after an output path, the role, a model or an API key was stored: the main window reloads its model
    // list and the speaker tooltip.
    sigc::signal<void()> signalSettingsChanged;
    // From the advanced page, each after the user confirmed where it asks: keeping conversations after closing was
    // turned on or off (off comes right after signalDeleteAllConversations, and the setting is written once both
    // have run), and every kept conversation is to go.
    sigc::signal<void(bool keep)> signalKeepConversationsChanged;
    sigc::signal<void(bool on)> signalShowFormattedChanged;
    sigc::signal<void()> signalDeleteAllConversations;

    // Run by the main window before it shows the dialog: takes over its interface language and role, then reloads
    // every page. The model id is not used: the output sections follow the model chosen for the speaker and for the
    // image role, whichever role the main window shows. The API keys page asks the keyring itself, off the main loop,
    // and announces a settings change when it finds more or less than the main window knew (apiKeyPresence).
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

    SettingsModelConfigPage& getModelConfigPage() { return ensurePages().modelConfigPage; }
    SettingsModelsPage& getModelsPage() { return ensurePages().modelsPage; }
    SettingsApiKeysPage& getApiKeysPage() { return ensurePages().apiKeysPage; }
    SettingsAdvancedPage& getAdvancedPage() { return ensurePages().advancedPage; }
    SettingsAboutPage& getAboutPage() { return ensurePages().aboutPage; }
    Gtk::Stack& getStack() { return ensurePages().stack; }

protected:
    // Hides the dialog instead of destroying it and brings the main window back to the front.
    bool on_close_request() override;
    // A dialog shown without prepareToShow still has its pages.
    void on_show() override;

private:
    // Builds the pages on first use, relabelled if the language changed before.
    SettingsPages& ensurePages();

    SettingsContext context;
    std::unique_ptr<SettingsPages> pages;
    // What the main window knew about the API keys when it opened the dialog.
    ApiKeyPresence handedOverKeys;
    // A language change arrived before the pages existed.
    bool textsPending = false;
};
