/*
 * Assembles the dialog's widgets: the sidebar switches a stack, the stack sits in a scroller, and
 * both go into the content area. Pages join the stack first, then the text menu is attached, and
 * the handlers are connected last. The pages share one context, taken by reference.
 */
#include "settings/SettingsPages.h"

SettingsPages::SettingsPages(Gtk::Dialog& dialog, SettingsContext& context)
    : modelConfigPage(context), modelsPage(context), apiKeysPage(context), advancedPage(context, dialog),
      aboutPage(context), contextMenu(dialog) {
    boxMain.set_margin(10);
    boxMain.set_vexpand(true);
    // Only the height scrolls; the width the stack needs is passed on to the dialog.
    scrolledwindowStack.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scrolledwindowStack.set_hexpand(true);
    scrolledwindowStack.set_vexpand(true);
    scrolledwindowStack.set_child(stack);
    // A short page is not given the height of the tallest one, which would leave it scrolling over
    // blank space.
    stack.set_vhomogeneous(false);
    // Not horizontally either: a hidden page was measured at its least height, where its wrapping labels stand on
    // one line, and the dialog opened wider than most screens.
    stack.set_hhomogeneous(false);
    stackSidebar.set_stack(stack);
    boxMain.append(stackSidebar);
    boxMain.append(scrolledwindowStack);
    dialog.get_content_area()->append(boxMain);

    stack.add(modelConfigPage, "model_config_page");
    stack.add(modelsPage, "models_page");
    stack.add(apiKeysPage, "api_keys_page");
    stack.add(advancedPage, "advanced_page");
    stack.add(aboutPage, "about_page");

    attachContextMenu(context);

    modelConfigPage.connectHandlers();
    modelsPage.connectHandlers();
    apiKeysPage.connectHandlers();
    advancedPage.connectHandlers();
    aboutPage.connectHandlers();
}

void SettingsPages::attachContextMenu(SettingsContext& context) {
    // The position is read at each call, so a later language change is followed; the context must
    // outlive the menu.
    contextMenu.setTextSource(context.texts, [&context] { return context.languagePosition; });
    for (Gtk::TextView* view : {&modelConfigPage.textviewRoleDescription, &modelConfigPage.textviewRequirements})
        contextMenu.applyContextMenu(*view);
    for (Gtk::Entry* entry :
         {&modelConfigPage.entryTemperature, &modelConfigPage.speechSection.entryFileName,
          &modelConfigPage.imageSection.entryFileName, &modelsPage.entryCustomName, &modelsPage.entryModelId})
        contextMenu.applyContextMenu(*entry);
    for (auto& row : advancedPage.baseUrlRows)
        contextMenu.applyContextMenu(row.entry);
}
