/*
 * Creates the settings dialog, the speaker area and the image option bar on first use and keeps
 * each in a member pointer, where null means not built yet. An accessor or a lookup by name can
 * trigger the build, which places the area in the window, registers its widgets by name and brings
 * its texts and state up to date. Refreshes meant for existing areas go through the IfBuilt
 * accessors, so they build nothing.
 */
#include "mainwindow/MainWindow.h"

#include "layout/AccessibleNames.h"

AppSettings& MainWindow::settingsDialog() {
    // The signals are connected inside this branch, once per dialog; connecting on every call
    // would run each handler several times per emission. Role or language changes emitted before
    // the first call do not reach the dialog.
    if (!builtSettingsDialog) {
        builtSettingsDialog = std::make_unique<AppSettings>();
        AppSettings& dialog = *builtSettingsDialog;
        signalAIRoleChanged.connect(sigc::mem_fun(dialog, &AppSettings::whenRoleChanged));
        signalInterfaceLanguageChanged.connect(sigc::mem_fun(dialog, &AppSettings::whenInterfaceLanguageChanged));
        dialog.signalSettingsChanged.connect(sigc::mem_fun(*this, &MainWindow::populateAIModelDropdown));
        dialog.signalSettingsChanged.connect(sigc::mem_fun(*this, &MainWindow::updateSpeakerConfigurationTooltip));
    }
    return *builtSettingsDialog;
}

SpeakerArea& MainWindow::speakerArea() {
    if (!builtSpeakerArea) {
        buildSpeakerArea();
    }
    return *builtSpeakerArea;
}

ImageOptionBar& MainWindow::imageOptionBar() {
    if (!builtImageOptionBar) {
        buildImageOptionBar();
    }
    return *builtImageOptionBar;
}

// Changes nothing when neither area owns the name or the owner already exists, so a caller has to
// look the name up again afterwards.
void MainWindow::buildAreaOwning(std::string_view name) {
    if (!builtSpeakerArea && SpeakerArea::ownsWidget(name)) {
        buildSpeakerArea();
    } else if (!builtImageOptionBar && ImageOptionBar::ownsWidget(name)) {
        buildImageOptionBar();
    }
}

void MainWindow::registerAreaWidgets(
    const std::function<void(std::map<std::string_view, Gtk::Widget*>&)>& registerArea) {
    // Collected apart from namedWidgets so that only the new area's widgets are hidden below, not
    // those already registered and perhaps showing.
    std::map<std::string_view, Gtk::Widget*> added;
    registerArea(added);
    for (const auto& [name, widget] : added) {
        widget->set_visible(false);
    }
    // insert keeps the existing entry when a name is already taken. The keys are views, so the
    // characters behind them must outlive the map.
    namedWidgets.insert(added.begin(), added.end());
}

void MainWindow::buildSpeakerArea() {
    // The pointer is set before the remaining steps, so a speakerArea() call made during them
    // returns this instance instead of starting a second build.
    builtSpeakerArea = std::make_unique<SpeakerArea>(areaContext);
    SpeakerArea& area = *builtSpeakerArea;
    panedLeftUpper.set_end_child(area);
    registerAreaWidgets([&area](auto& names) { area.registerNamedWidgets(names); });

    area.buttonSpeakerConfiguration.signal_clicked().connect(
        sigc::mem_fun(*this, &MainWindow::whenButtonSpeakerConfigurationClicked));
    area.buttonProcessTTS.set_action_name("win.start-request");
    area.buttonPlayAudio.signal_clicked().connect(sigc::mem_fun(*this, &MainWindow::playAudio));
    area.waitBar.buttonStop.set_action_name("win.stop-request");
    contextMenu.applyContextMenu(area.textviewSpeakerInstruction);
    addStartShortcut(area.textviewSpeakerInstruction);
    labelAccessibly(area.dropdownTTSVoice, area.labelTTSVoice);
    labelAccessibly(area.textviewSpeakerInstruction, area.labelSpeakerInstruction);

    // What the window's refreshes would have told it so far.
    area.applyInterfaceTexts();
    // These updates come after registration, which has just hidden the registered widgets; run
    // earlier, anything they show would be hidden again.
    area.populateTTSVoiceDropdown();
    area.updateSpeakerConfigurationTooltip();
    area.updateSpeakerArea();
    updateStartHints();
    area.updatePlayAudioButtonSensitivity();
}

void MainWindow::buildImageOptionBar() {
    builtImageOptionBar = std::make_unique<ImageOptionBar>(areaContext);
    ImageOptionBar& bar = *builtImageOptionBar;
    containerMainRightUpper.insert_child_after(bar, attachedFiles);
    registerAreaWidgets([&bar](auto& names) { bar.registerNamedWidgets(names); });

    contextMenu.applyContextMenu(bar.entryImagenCompressionQuality);
    contextMenu.applyContextMenu(bar.entryOpenAIOutputCompression);
    const std::pair<Gtk::Widget*, Gtk::Label*> captions[] = {
        {&bar.dropdownImageSize, &bar.labelImageSize},
        {&bar.dropdownImageQuality, &bar.labelImageQuality},
        {&bar.dropdownImageStyle, &bar.labelImageStyle},
        {&bar.dropdownImageBackground, &bar.labelImageBackground},
        {&bar.dropdownImagenAspectRatio, &bar.labelImagenAspectRatio},
        {&bar.dropdownImagenAddWatermark, &bar.labelImagenAddWatermark},
        {&bar.dropdownGeminiImageSize, &bar.labelGeminiImageSize},
        {&bar.entryImagenCompressionQuality, &bar.labelImagenCompressionQuality},
    };
    for (const auto& [input, caption] : captions) {
        labelAccessibly(*input, *caption);
    }

    bar.applyInterfaceTexts();
    // Named directly, more fully than its short caption.
    setAccessibleLabel(bar.entryOpenAIOutputCompression, getText("output_compression_name"));
    // Comes after registerAreaWidgets for the same reason as in the speaker area: registration
    // hides what it registers.
    bar.adjustImageGenerationToolbar();
}

void MainWindow::adjustAreasToModel() {
    // An area not built yet takes the current model when it is built.
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->updateSpeakerArea();
    }
    if (ImageOptionBar* bar = imageOptionBarIfBuilt()) {
        bar->adjustImageGenerationToolbar();
    }
}

Gtk::Widget* MainWindow::getNamedWidget(std::string_view name) {
    auto found = namedWidgets.find(name);
    if (found == namedWidgets.end()) {
        // A miss may only mean that the owning area is not built, hence the second search. A name
        // still unknown after that gives nullptr.
        buildAreaOwning(name);
        found = namedWidgets.find(name);
    }
    return found != namedWidgets.end() ? found->second : nullptr;
}

// Both areas are built first so the map includes their widgets. The reference is to the live
// member, not a copy.
const std::map<std::string_view, Gtk::Widget*>& MainWindow::getNamedWidgets() {
    speakerArea();
    imageOptionBar();
    return namedWidgets;
}

RequestWaitBar& MainWindow::getRequestWaitBar(bool speech) {
    // Asking for the speech bar builds the speaker area if needed; asking for the other one builds
    // nothing.
    return speech ? speakerArea().waitBar : submitWaitBar;
}
