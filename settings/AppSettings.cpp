#include "settings/AppSettings.h"

#include "settings/SettingsRules.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stackpage.h>
#include <gtkmm/stylecontext.h>

AppSettings::AppSettings()
    : context(signalSettingsChanged), modelConfigPage(context), modelsPage(context), apiKeysPage(context),
      advancedPage(context), aboutPage(context), contextMenu(*this) {
    set_default_size(900, 600);
    set_title("Settings");
    set_modal(false);
    addDisplayStyleSheet();

    boxMain.set_margin(10);
    boxMain.set_vexpand(true);
    scrolledwindowStack.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scrolledwindowStack.set_hexpand(true);
    scrolledwindowStack.set_vexpand(true);
    scrolledwindowStack.set_child(stack);
    stack.set_vhomogeneous(false);
    stackSidebar.set_stack(stack);
    boxMain.append(stackSidebar);
    boxMain.append(scrolledwindowStack);
    get_content_area()->append(boxMain);

    stack.add(modelConfigPage, "model_config_page");
    stack.add(modelsPage, "models_page");
    stack.add(apiKeysPage, "api_keys_page");
    stack.add(advancedPage, "advanced_page");
    stack.add(aboutPage, "about_page");

    attachContextMenu();

    modelConfigPage.connectHandlers();
    modelsPage.connectHandlers();
    apiKeysPage.connectHandlers();
    advancedPage.connectHandlers();
    aboutPage.connectHandlers();
}

// One style sheet for every window of the program, added once per process.
void AppSettings::addDisplayStyleSheet() {
    static bool added = false;
    auto display = Gdk::Display::get_default();
    if (added || !display)
        return;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data("textview, button, label, dropdown, entry, checkbutton { font-size: 11pt; }");
    Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    added = true;
}

void AppSettings::attachContextMenu() {
    contextMenu.setTextSource(context.texts, [this] { return context.languagePosition; });
    for (Gtk::TextView* view : {&modelConfigPage.textviewRoleDescription, &modelConfigPage.textviewRequirements})
        contextMenu.applyContextMenu(*view);
    for (Gtk::Entry* entry :
         {&modelConfigPage.entryTemperature, &modelConfigPage.speechSection.entryFileName,
          &modelConfigPage.imageSection.entryFileName, &modelsPage.entryCustomName, &modelsPage.entryModelId})
        contextMenu.applyContextMenu(*entry);
    for (auto& row : advancedPage.baseUrlRows)
        contextMenu.applyContextMenu(row.entry);
}

void AppSettings::prepareToShow(int languagePosition, int rolePosition, const std::string& modelId,
                                const ApiKeyPresence& apiKeyPresence) {
    GuardFlag guard(context.opening);
    context.languagePosition = languagePosition;
    context.rolePosition = rolePosition;
    context.modelId = modelId;
    apiKeysPage.setStoredFlags(apiKeyPresence);
    refreshAll();
}

void AppSettings::whenInterfaceLanguageChanged(int position) {
    if (context.opening)
        return;
    context.languagePosition = position;
    updateTexts();
}

void AppSettings::whenRoleChanged(int position) {
    if (context.opening)
        return;
    context.rolePosition = position;
    modelConfigPage.selectRole(position);
}

void AppSettings::refreshAll() {
    apiKeysPage.setKeyNamePosition(AppConfig::parsePosition(context.config.getValue("api_key_name_index"),
                                                            static_cast<int>(context.catalog.apiKeyNames.size())));
    aboutPage.setLicensePosition(0);
    apiKeysPage.clearReplacing();
    modelsPage.setMode(SettingsModelsPage::Viewing);

    modelConfigPage.fillRoleList();
    const std::string roleId = modelConfigPage.getCurrentRoleId();
    if (SettingsModelConfigPage::isTextRole(roleId))
        modelConfigPage.loadTextRoleSettings(roleId);
    modelConfigPage.loadSpeakerFileSettings();
    modelConfigPage.loadImageFileSettings();

    modelsPage.fillModelList();
    apiKeysPage.fillKeyNameList();
    modelsPage.fillProviderList(false);
    modelsPage.fillTypeList(false);
    aboutPage.fillLicenseList();

    advancedPage.loadSettings();

    updateTexts();
    modelConfigPage.updateRoleSections();
    apiKeysPage.updateApiKeyWidgets();
    modelsPage.refreshModelEditor();
    aboutPage.showLicenseText();
}

void AppSettings::updateTexts() {
    const auto widths = settings_rules::labelWidthsFor(context.languagePosition);
    set_title(context.text("settings"));
    const char* const pageTitleKeys[] = {"ai_model_configuration", "ai_models", "api_keys", "advanced_settings",
                                         "about"};
    Gtk::Widget* const pages[] = {&modelConfigPage, &modelsPage, &apiKeysPage, &advancedPage, &aboutPage};
    for (std::size_t i = 0; i < std::size(pages); ++i)
        stack.get_page(*pages[i])->property_title() = context.text(pageTitleKeys[i]);

    modelConfigPage.updateTexts(widths);
    modelsPage.updateTexts(widths);
    apiKeysPage.updateTexts();
    advancedPage.updateTexts();
    aboutPage.updateTexts();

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
    return true;
}
