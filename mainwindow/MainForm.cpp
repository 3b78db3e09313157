/*
 * Builds the main window's widget tree once and keeps it for the window to show in parts. The
 * constructor nests the boxes and paneds, sets their sizes and margins, enters the widgets in a
 * map by typed element, and ties inputs to their captions. Panes that serve different roles lie in
 * the same container, so what appears is a matter of visibility, not of rebuilding. Captions are
 * not set during construction: applyInterfaceTexts fills them and can be called again whenever the
 * language changes.
 */
#include "mainwindow/MainForm.h"

#include "contextmenu/AppContextMenu.h"
#include "layout/AccessibleNames.h"
#include "layout/AppLayoutBuilder.h"
#include "mainwindow/FormLayout.h"

#include <gtkmm/separator.h>

// The context member is declared before submitWaitBar, whose initializer reads it, so their order
// in the class matters. The widgets are members of the form, and the tree, the element map and the
// context menu work on those same objects.
MainForm::MainForm(WindowAreaContext& context, WorkerChannel& channel, AppContextMenu& contextMenu)
    : context(context), imagePreview(channel), attachedFiles(context, channel) {
    buildWidgetTree();
    configureWidgets();
    registerElements();
    labelInputsForAccessibility();
    // These are the seven views paneView can return; a new text pane needs an entry in both
    // places.
    for (Gtk::TextView* view : {&textviewUserMessage, &textviewUserText, &textviewAIText, &textviewBlackboard,
                                &textviewTeacherExplanation, &textviewAIExplanation, &textviewChatHistory}) {
        contextMenu.applyContextMenu(*view);
    }
    contextMenu.offerSavingConversation(textviewChatHistory);
    // Files can be dropped anywhere on the form, while pictures are taken from a paste only in the
    // message field.
    attachedFiles.acceptDropsOn(boxRoot);
    attachedFiles.acceptPastedPicturesIn(textviewUserMessage);
}

// Nests two columns under the top bar: the left one can stack three areas, because its upper half
// is a paned of its own, and the right one stacks two. Order within each list is the order on
// screen.
void MainForm::buildWidgetTree() {
    using Builder = AppLayoutBuilder;

    Builder::addToBox(boxTopBar, {makeSpacer(), &boxTopToolbar});
    Builder::addToToolbar(boxTopToolbar, "    ",
                          {{&labelAIRole, &dropdownAIRole, 150},
                           {&labelInterfaceLanguage, &dropdownInterfaceLanguage, 110},
                           {&labelAIModel, &dropdownAIModel, 250},
                           {&buttonSettings, 120}});
    // The start hint is a line of its own under the top bar, shown only while something is missing.
    Builder::addToBox(boxRoot, {&boxTopBar, &labelStartHint, &labelNotice,
                                Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL), &panedMain});

    panedMain.set_start_child(panedLeft);
    panedMain.set_end_child(panedRight);

    // The upper half is a second paned with only its start child set, which leaves a free slot
    // between the user text and the AI text.
    panedLeft.set_start_child(panedLeftUpper);
    panedLeft.set_end_child(containerMainLeftLower);
    panedLeftUpper.set_start_child(containerMainLeftUpper);
    // The speaker area becomes the end child when it is built.

    Builder::addToBox(boxUserTextHeader, {&labelUserText, &labelBlackboard, makeSpacer(), &labelTranslationLanguage,
                                          &dropdownTranslationLanguage});
    // User text, blackboard and image preview share this container, and their captions share the
    // header, so the divider positions hold whichever of them is shown.
    Builder::addToBox(containerMainLeftUpper,
                      {&boxUserTextHeader, &scrolledwindowUserText, &scrolledwindowBlackboard, &imagePreview});

    Builder::addToBox(boxAITextHeader, {&labelAIText, &labelTeacherExplanation, makeSpacer()});
    Builder::addToBox(containerMainLeftLower,
                      {&boxAITextHeader, &scrolledwindowAIText, &scrolledwindowTeacherExplanation});

    panedRight.set_start_child(containerMainRightUpper);
    panedRight.set_end_child(containerMainRightLower);

    Builder::addToToolbar(boxSubmitToolbar, "    ",
                          {{&labelChatContext, &checkbuttonChatContext}, {&buttonShowImage}, {&buttonSubmit}});
    // Appended after the toolbar's own entries, so the wait bar stands behind the Submit button.
    boxSubmitToolbar.append(submitWaitBar);
    Builder::addToBox(boxUserMessageHeader, {&labelUserMessage, &attachedFiles.buttonSelectFiles,
                                             &attachedFiles.labelSelectedFilesCount, makeSpacer(), &boxSubmitToolbar});
    // The attached files sit between the header and the message field, so they take their height
    // from this container rather than from the header row.
    Builder::addToBox(containerMainRightUpper, {&boxUserMessageHeader, &attachedFiles, &scrolledwindowUserMessage});

    // Explanation and chat history take the same place, with both captions in one header and both
    // scrollers below it.
    Builder::addToBox(boxAIExplanationHeader, {&labelAIExplanation, &labelChatHistory, makeSpacer(),
                                               &buttonExplanationOrHistory, &buttonHistory, &buttonClearChatHistory});
    Builder::addToBox(containerMainRightLower,
                      {&boxAIExplanationHeader, &scrolledwindowAIExplanation, &scrolledwindowChatHistory});
}

// Sets what the tree alone does not give: which parts take spare room, how far the dividers may
// go, and which widgets start hidden. It runs once, so values changed later by the window are not
// reset here.
void MainForm::configureWidgets() {
    boxTopBar.set_margin(5);
    // Wraps rather than widening the window.
    labelStartHint.set_visible(false);
    labelStartHint.set_wrap(true);
    // WORD_CHAR also breaks inside a word that is too long for the line, such as a file path,
    // which plain word wrapping would let widen the window.
    labelStartHint.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    labelStartHint.set_xalign(0);
    labelStartHint.set_margin_start(10);
    labelStartHint.set_margin_end(10);
    labelStartHint.set_margin_bottom(8);
    labelStartHint.add_css_class("dim-label");
    labelNotice.set_visible(false);
    labelNotice.set_wrap(true);
    labelNotice.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    labelNotice.set_xalign(0);
    // Unlike the start hint, the notice can be selected, so its text can be copied.
    labelNotice.set_selectable(true);
    labelNotice.set_margin_start(10);
    labelNotice.set_margin_end(10);
    labelNotice.set_margin_bottom(8);
    labelNotice.add_css_class("warning");
    buttonSettings.set_margin_start(15);
    // boxRoot stacks everything vertically, so the paned area takes all the height that the top
    // bar, the hint and the notice leave.
    panedMain.set_vexpand(true);
    panedMain.set_margin(5);
    // A left column narrower than its controls would be cut off at its left edge: the divider yields instead.
    panedMain.set_shrink_start_child(false);
    // Likewise the right column, and its upper pane at its top edge, where Submit is: the divider yields.
    panedMain.set_shrink_end_child(false);
    panedRight.set_shrink_start_child(false);
    panedLeftUpper.set_vexpand(true);
    // The user text keeps its minimum height, so the left column never starts out with it collapsed.
    panedLeftUpper.set_shrink_start_child(false);

    containerMainLeftUpper.set_margin(5);
    containerMainLeftUpper.set_vexpand(true);
    labelTranslationLanguage.set_margin_start(10);
    // A width of at least 120; -1 leaves the height to the widget's natural size.
    dropdownTranslationLanguage.set_size_request(120, -1);

    containerMainLeftLower.set_margin(5);
    containerMainLeftLower.set_vexpand(true);

    // Both sides keep the same distance from the window edge and the divider.
    containerMainRightUpper.set_margin(5);
    containerMainRightLower.set_margin(5);

    buttonExplanationOrHistory.set_size_request(140, -1);
    buttonClearChatHistory.set_size_request(100, -1);
    // The button has no click handler: GTK activates the window's "history" action, and keeps the
    // button insensitive while that action is absent or disabled.
    buttonHistory.set_action_name("win.history");
    buttonHistory.set_visible(false);
    // The handler runs only when Clear's visibility changes; from then on History shows and hides
    // with it, so code that shows Clear need not deal with History.
    buttonClearChatHistory.property_visible().signal_changed().connect(
        [this]() { buttonHistory.set_visible(buttonClearChatHistory.get_visible()); });

    setUpScrolledTextView(scrolledwindowUserText, textviewUserText, true, false);
    setUpScrolledTextView(scrolledwindowBlackboard, textviewBlackboard, false, false);
    setUpScrolledTextView(scrolledwindowAIText, textviewAIText, true, false);
    setUpScrolledTextView(scrolledwindowTeacherExplanation, textviewTeacherExplanation, false, false);
    setUpScrolledTextView(scrolledwindowUserMessage, textviewUserMessage, true, false);
    setUpScrolledTextView(scrolledwindowAIExplanation, textviewAIExplanation, false, true);
    setUpScrolledTextView(scrolledwindowChatHistory, textviewChatHistory, false, true);
    // A widget name is what a GTK style sheet selects with "#chat_history_view", so renaming it
    // here would detach any such rule.
    textviewChatHistory.set_name("chat_history_view");
}

// Lists the form's own widgets by name, then lets the attached files and the preview add theirs.
// Text panes are entered as their scrolled windows, not as the views inside, so hiding an element
// takes its scroller away too; paneView leads from such an element to its view.
void MainForm::registerElements() {
    const std::map<std::string_view, Gtk::Widget*> named = {
        {"panedMain", &panedMain},
        {"panedLeft", &panedLeft},
        {"panedRight", &panedRight},
        {"containerMainLeftUpper", &containerMainLeftUpper},
        {"containerMainLeftLower", &containerMainLeftLower},
        {"containerMainRightUpper", &containerMainRightUpper},
        {"containerMainRightLower", &containerMainRightLower},
        {"labelAIRole", &labelAIRole},
        {"labelInterfaceLanguage", &labelInterfaceLanguage},
        {"labelAIModel", &labelAIModel},
        {"labelUserText", &labelUserText},
        {"labelBlackboard", &labelBlackboard},
        {"labelTranslationLanguage", &labelTranslationLanguage},
        {"labelAIText", &labelAIText},
        {"labelTeacherExplanation", &labelTeacherExplanation},
        {"labelUserMessage", &labelUserMessage},
        {"labelChatContext", &labelChatContext},
        {"labelAIExplanation", &labelAIExplanation},
        {"labelChatHistory", &labelChatHistory},
        {"dropdownAIRole", &dropdownAIRole},
        {"dropdownInterfaceLanguage", &dropdownInterfaceLanguage},
        {"dropdownAIModel", &dropdownAIModel},
        {"dropdownTranslationLanguage", &dropdownTranslationLanguage},
        {"buttonSettings", &buttonSettings},
        {"buttonSubmit", &buttonSubmit},
        {"buttonExplanationOrHistory", &buttonExplanationOrHistory},
        {"buttonClearChatHistory", &buttonClearChatHistory},
        {"buttonShowImage", &buttonShowImage},
        {"buttonHistory", &buttonHistory},
        {"scrolledwindowUserText", &scrolledwindowUserText},
        {"scrolledwindowBlackboard", &scrolledwindowBlackboard},
        {"scrolledwindowAIText", &scrolledwindowAIText},
        {"scrolledwindowTeacherExplanation", &scrolledwindowTeacherExplanation},
        {"scrolledwindowUserMessage", &scrolledwindowUserMessage},
        {"scrolledwindowAIExplanation", &scrolledwindowAIExplanation},
        {"scrolledwindowChatHistory", &scrolledwindowChatHistory},
        {"checkbuttonChatContext", &checkbuttonChatContext},
    };
    addElements(named);
    // A second map, because the areas insert their own names and the first one is const.
    std::map<std::string_view, Gtk::Widget*> areas;
    attachedFiles.registerNamedWidgets(areas);
    imagePreview.registerNamedWidgets(areas);
    addElements(areas);
}

// Turns names into typed ids. A name findFormElement does not know is skipped without a message,
// so a new widget also needs an entry there before it can be found through elements(). A name
// added twice keeps the later widget. The map holds plain pointers, so an area added later must
// live as long as the map is used.
void MainForm::addElements(const std::map<std::string_view, Gtk::Widget*>& named) {
    for (const auto& [name, widget] : named) {
        if (const auto element = findFormElement(name)) {
            namedElements[*element] = widget;
        }
    }
}

Gtk::TextView* MainForm::paneView(FormElement pane) {
    switch (pane) {
    case FormElement::ScrolledwindowUserText:
        return &textviewUserText;
    case FormElement::ScrolledwindowUserMessage:
        return &textviewUserMessage;
    case FormElement::ScrolledwindowAIText:
        return &textviewAIText;
    case FormElement::ScrolledwindowAIExplanation:
        return &textviewAIExplanation;
    case FormElement::ScrolledwindowBlackboard:
        return &textviewBlackboard;
    case FormElement::ScrolledwindowTeacherExplanation:
        return &textviewTeacherExplanation;
    case FormElement::ScrolledwindowChatHistory:
        return &textviewChatHistory;
    // Elements without a text view, such as buttons or paneds, end here, so callers must check for
    // null.
    default:
        return nullptr;
    }
}

// Looks up each text afresh through the context, so the context's language must be switched before
// this is called. It sets no label for buttonExplanationOrHistory.
void MainForm::applyInterfaceTexts() {
    labelAIRole.set_text(context.text("ai_role"));
    labelInterfaceLanguage.set_text(context.text("interface_language"));
    labelAIModel.set_text(context.text("ai_model"));
    buttonSettings.set_label(context.text("settings"));
    labelUserText.set_text(context.text("user_text"));
    labelBlackboard.set_text(context.text("blackboard"));
    labelTranslationLanguage.set_text(context.text("translation_language"));
    labelAIText.set_text(context.text("ai_text"));
    labelTeacherExplanation.set_text(context.text("explanation"));
    labelChatContext.set_text(context.text("chat_context"));
    buttonSubmit.set_label(context.text("submit"));
    submitWaitBar.applyInterfaceTexts();
    buttonShowImage.set_label(context.text("show_image"));
    // The remove buttons of the attached files carry the file name in the interface language.
    attachedFiles.applyInterfaceTexts();
    // Rebuilt after the strip's own texts are set, since its buttons include translated text that
    // was fixed when they were made.
    attachedFiles.updateSelectedFilesPanel();
    labelUserMessage.set_text(context.text("user_message"));
    buttonClearChatHistory.set_label(context.text("clear"));
    buttonHistory.set_label(context.text("history_button"));
    // The same text as labelTeacherExplanation: the two captions belong to different panes but
    // share one key.
    labelAIExplanation.set_text(context.text("explanation"));
    labelChatHistory.set_text(context.text("chat_history"));
}

// Runs once, while the captions are still empty, which works because an input is tied to the label
// widget and not to its text. Text views are named here rather than their scrollers, since the
// view is what takes the keyboard focus. Buttons are left out because they carry their own label;
// the check button is listed because its caption is a separate widget.
void MainForm::labelInputsForAccessibility() {
    // Each input is named by the caption beside it, so the name follows the interface language by itself.
    const std::pair<Gtk::Widget*, Gtk::Label*> captions[] = {
        {&dropdownAIRole, &labelAIRole},           {&dropdownInterfaceLanguage, &labelInterfaceLanguage},
        {&dropdownAIModel, &labelAIModel},         {&dropdownTranslationLanguage, &labelTranslationLanguage},
        {&textviewUserText, &labelUserText},       {&textviewBlackboard, &labelBlackboard},
        {&textviewAIText, &labelAIText},           {&textviewTeacherExplanation, &labelTeacherExplanation},
        {&textviewUserMessage, &labelUserMessage}, {&textviewAIExplanation, &labelAIExplanation},
        {&textviewChatHistory, &labelChatHistory}, {&checkbuttonChatContext, &labelChatContext},
    };
    for (const auto& [input, caption] : captions) {
        labelAccessibly(*input, *caption);
    }
}
