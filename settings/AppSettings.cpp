/*
 * Runs the settings dialog: it builds the pages on demand, loads them in a fixed order and
 * relabels them when the language changes. Language and role positions live in the context shared
 * with the pages, so a change that arrives before the pages exist is stored there and picked up
 * later. prepareToShow stores what it is given and then calls refreshAll, which ends up in
 * updateTexts; these three and on_show all reach the pages through ensurePages.
 */
#include "settings/AppSettings.h"

#include "layout/AppLayoutBuilder.h"
#include "settings/SettingsRules.h"

#include <gtkmm/stackpage.h>

// The context is built from signalSettingsChanged, which is declared before it in the class and so
// already exists here.
AppSettings::AppSettings() : context(signalSettingsChanged) {
    set_default_size(900, 600);
    set_title(context.text("settings"));
    set_modal(false);
    AppLayoutBuilder::addApplicationStyleSheet();
}

SettingsPages& AppSettings::ensurePages() {
    if (!pages) {
        // The pointer is set before updateTexts runs below, because updateTexts calls ensurePages
        // again and must find the pages there instead of building them a second time.
        pages = std::make_unique<SettingsPages>(*this, context);
        pages->advancedPage.signalKeepConversationsChanged.connect(
            [this](bool keep) { signalKeepConversationsChanged.emit(keep); });
        pages->advancedPage.signalShowFormattedChanged.connect([this](bool on) { signalShowFormattedChanged.emit(on); });
        pages->advancedPage.signalDeleteAllConversations.connect([this] { signalDeleteAllConversations.emit(); });
        if (textsPending)
            updateTexts();
    }
    return *pages;
}

void AppSettings::on_show() {
    // Built before the base class shows the window, so that it has its content when it appears.
    ensurePages();
    Gtk::Dialog::on_show();
}

void AppSettings::prepareToShow(int languagePosition, int rolePosition, const std::string& /*modelId*/,
                                const ApiKeyPresence& apiKeyPresence) {
    // Held until this method returns: the two handlers below give up while an opening is pending,
    // so signals set off by the reload cannot change the positions stored here.
    const auto guard = context.opening.block();
    // Stored before the reload, which passes it on to the API keys page; later calls of refreshAll
    // use the same value.
    handedOverKeys = apiKeyPresence;
    context.languagePosition = languagePosition;
    context.rolePosition = rolePosition;
    refreshAll();
}

void AppSettings::whenInterfaceLanguageChanged(int position) {
    if (context.opening.pending())
        return;
    context.languagePosition = position;
    if (!pages) {
        // Only remembered: the pages take it when they are built.
        textsPending = true;
        return;
    }
    updateTexts();
}

void AppSettings::whenRoleChanged(int position) {
    if (context.opening.pending())
        return;
    context.rolePosition = position;
    // Without pages the role is only remembered; building them selects it.
    if (pages)
        pages->modelConfigPage.selectRole(position);
}

void AppSettings::refreshAll() {
    SettingsPages& built = ensurePages();
    auto& modelConfigPage = built.modelConfigPage;
    auto& modelsPage = built.modelsPage;
    auto& apiKeysPage = built.apiKeysPage;
    auto& aboutPage = built.aboutPage;
    // The stored position is set before fillKeyNameList fills the list further down.
    apiKeysPage.setKeyNamePosition(context.config.getPosition(settings_keys::apiKeyNameIndex,
                                                              static_cast<int>(context.catalog.apiKeyNames.size())));
    aboutPage.setLicensePosition(0);
    apiKeysPage.clearReplacing();
    modelsPage.setMode(SettingsModelsPage::Viewing);

    modelConfigPage.fillRoleList();
    // Read after fillRoleList, since the role comes from the page's own list; the text settings
    // are loaded just for text roles, the speaker and image ones for every role.
    const AiRole role = modelConfigPage.getCurrentRole();
    if (SettingsModelConfigPage::isTextRole(role))
        modelConfigPage.loadTextRoleSettings(role);
    modelConfigPage.loadSpeakerFileSettings();
    modelConfigPage.loadImageFileSettings();

    modelsPage.fillModelList();
    apiKeysPage.fillKeyNameList();
    modelsPage.fillProviderList(false);
    modelsPage.fillTypeList(false);
    aboutPage.fillLicenseList();

    built.advancedPage.loadSettings();

    updateTexts();
    modelConfigPage.updateRoleSections();
    // The page shows that it waits, and what it learns once the keyring answers.
    apiKeysPage.readKeyStates(handedOverKeys);
    modelsPage.refreshModelEditor();
    aboutPage.showLicenseText();
}

void AppSettings::updateTexts() {
    // Cleared before ensurePages: were it still set when the pages are built there, ensurePages
    // would call back into this method and the relabelling would run twice.
    textsPending = false;
    SettingsPages& built = ensurePages();
    auto& modelConfigPage = built.modelConfigPage;
    auto& modelsPage = built.modelsPage;
    auto& apiKeysPage = built.apiKeysPage;
    auto& aboutPage = built.aboutPage;
    const auto widths = settings_rules::labelWidthsFor(context.languagePosition);
    set_title(context.text("settings"));
    const char* const pageTitleKeys[] = {"ai_model_configuration", "ai_models", "api_keys", "advanced_settings",
                                         "about"};
    // In the same order as pageTitleKeys, as the loop pairs title and page by index; a new page
    // needs an entry in both.
    Gtk::Widget* const pageWidgets[] = {&modelConfigPage, &modelsPage, &apiKeysPage, &built.advancedPage, &aboutPage};
    for (std::size_t i = 0; i < std::size(pageWidgets); ++i)
        built.stack.get_page(*pageWidgets[i])->property_title() = context.text(pageTitleKeys[i]);

    modelConfigPage.updateTexts(widths);
    modelsPage.updateTexts(widths);
    apiKeysPage.updateTexts();
    built.advancedPage.updateTexts();
    aboutPage.updateTexts();

    // The entries of these lists are texts too, so they are filled again after the labels.
    modelConfigPage.fillRoleList();
    modelsPage.fillTypeList(true);
    modelsPage.fillProviderList(true);
    apiKeysPage.fillKeyNameList();
    aboutPage.fillLicenseList();

    apiKeysPage.updateApiKeyMessage();
    aboutPage.showLicenseText();
}

bool AppSettings::on_close_request() {
    set_visible(false);
    if (Gtk::Window* parent = get_transient_for())
        parent->present();
    // True stops GTK's own handling of the close request, so the dialog and its pages stay alive
    // for the next opening.
    return true;
}
