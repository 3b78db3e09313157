#include "mainwindow/MainWindow.h"

#include "communication/ServiceEndpoints.h"
#include "config/WorkerThread.h"
#include "layout/AccessibleNames.h"
#include "layout/AppLayoutBuilder.h"
#include "mainwindow/StartHints.h"
#include "text/Placeholders.h"

#include <glib.h>
#include <glibmm/main.h>
#include <memory>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Settings schemas shipped beside the program are found in the working folder, unless the user chose a folder.
void setSchemaFolderFromWorkingFolder() {
    if (g_getenv("GSETTINGS_SCHEMA_DIR") != nullptr) {
        return;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) {
        return;
    }
    const std::u8string utf8 = folder.u8string();
    g_setenv("GSETTINGS_SCHEMA_DIR", std::string(utf8.begin(), utf8.end()).c_str(), FALSE);
}

} // namespace

MainWindow::MainWindow() {
    set_title(getText("app_name"));
    set_default_size(1280, 800);
    AppLayoutBuilder::addApplicationStyleSheet();
    setSchemaFolderFromWorkingFolder();
    contextMenu.setTextSource(appTexts, [this] { return interfaceLanguagePosition; });
    set_child(form.boxRoot);
    connectSignals();
    installActions();
    setUpKeyboardShortcuts();
    adjustAIRoleInterface();
}

MainWindow::~MainWindow() {
    // Before any member goes.
    windUp();
    actionsUpdateTimer.disconnect();
    paneLayoutAfterFrame.disconnect();
    firstFrame.disconnect();
}

void MainWindow::connectSignals() {
    answerPanes.setFormatted(appConfig.getShowFormattedAnswers());
    auto onSelected = [this](Gtk::DropDown& dropDown, void (MainWindow::*handler)()) {
        dropDown.property_selected().signal_changed().connect(sigc::mem_fun(*this, handler));
    };
    onSelected(form.dropdownAIRole, &MainWindow::whenDropdownAIRoleChanged);
    onSelected(form.dropdownInterfaceLanguage, &MainWindow::whenDropdownInterfaceLanguageChanged);
    onSelected(form.dropdownAIModel, &MainWindow::whenDropdownAIModelChanged);
    onSelected(form.dropdownTranslationLanguage, &MainWindow::whenDropdownTranslationLanguageChanged);
    for (Gtk::TextView* input : {&form.textviewUserText, &form.textviewUserMessage}) {
        input->get_buffer()->signal_changed().connect(sigc::mem_fun(*this, &MainWindow::scheduleActionsUpdate));
    }
    form.attachedFiles.signalFilesChanged.connect(sigc::mem_fun(*this, &MainWindow::updateActions));
    form.checkbuttonChatContext.signal_toggled().connect(
        [this]() { sessions[currentRole].chatContext = form.checkbuttonChatContext.get_active(); });
    form.buttonShowImage.signal_clicked().connect(sigc::mem_fun(*this, &MainWindow::openLastPicture));
    form.imagePreview.signalActivated.connect(sigc::mem_fun(*this, &MainWindow::openLastPicture));
    form.buttonExplanationOrHistory.signal_clicked().connect(
        [this]() { showExplanationOrLog(!sessions[currentRole].showsExplanation(roleTraits(currentRole))); });
    form.buttonClearChatHistory.signal_clicked().connect([this]() {
        // The conversation is not lost: it becomes a past one.
        sessions[currentRole].clearConversation();
        archive.conversationCleared(currentRole);
        answerPanes.clearLog();
        updateClearChatHistoryButton();
        updateActions();
    });
    archive.signalWriteFailed.connect([this](const StoreFailure& failure) {
        showNotice(fillPlaceholders(getText("conversations_not_saved"), {failure.detail}));
    });
    for (Gtk::TextView* input : {&form.textviewUserText, &form.textviewUserMessage}) {
        input->get_buffer()->signal_changed().connect([this]() { archive.inputsChanged(currentRole); });
    }
    form.checkbuttonChatContext.signal_toggled().connect([this]() { archive.inputsChanged(currentRole); });
    form.attachedFiles.signalFilesChanged.connect([this]() { archive.inputsChanged(currentRole); });
    form.attachedFiles.signalNotice.connect([this](const std::string& text) { showNotice(text); });
    // A formatted answer changes the buffer many times per piece: one scroll follows them all. A code block made
    // where the user scrolled to changes it too, without changing its length: that does not scroll.
    struct Follow {
        bool pending = false;
        int length = 0;
    };
    const auto follow = std::make_shared<Follow>();
    form.textviewChatHistory.get_buffer()->signal_changed().connect([this, follow]() {
        // After the view has laid out the new text, so the scroll range includes it.
        // Tracked: the window may be gone by then.
        if (!follow->pending) {
            follow->pending = true;
            Glib::signal_idle().connect_once(sigc::track_obj(
                [this, follow]() {
                    follow->pending = false;
                    const int length = form.textviewChatHistory.get_buffer()->get_char_count();
                    if (length != follow->length) {
                        follow->length = length;
                        auto adjustment = form.scrolledwindowChatHistory.get_vadjustment();
                        adjustment->set_value(adjustment->get_upper());
                    }
                },
                *this));
        }
        updateClearChatHistoryButton();
    });
    requests.signalPiece.connect(sigc::mem_fun(*this, &MainWindow::whenPiece));
    requests.signalFinished.connect(sigc::mem_fun(*this, &MainWindow::whenFinished));
    requests.signalFileReports.connect(
        [this](std::vector<FileReadReport> reports) { form.attachedFiles.applyFileReadReports(reports); });
    signal_realize().connect(sigc::mem_fun(*this, &MainWindow::whenWindowRealized));
}

void MainWindow::refreshAfterConstruction() {
    resetSessionState();
    // From the next main loop turn; the slot goes with the window should it be destroyed first.
    Glib::signal_idle().connect_once(sigc::track_obj([this]() { signalWindowReady.emit(); }, *this),
                                     G_PRIORITY_DEFAULT);
}

void MainWindow::resetSessionState() {
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->resetSession();
    }
    sessions = RoleSessions();
    shownRole.reset();
    form.attachedFiles.clearFiles();
    populateInterfaceLanguageDropdown();
    populateAIRoleDropdown();
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->populateTTSVoiceDropdown();
    }
    populateTranslationLanguageDropdown();
    applyInterfaceTexts();
    adjustAIRoleInterface();
    updateSpeakerConfigurationTooltip();
    updateClearChatHistoryButton();
}

bool MainWindow::on_close_request() {
    // GTK takes the widgets down with the window.
    windUp();
    appConfig.clearTempFolder();
    return false;
}

void MainWindow::windUp() {
    // Whatever was typed is kept, and every write is on disk, before the widgets go.
    keepShownInputs();
    if (shownRole) {
        archive.keepInputs(*shownRole);
    }
    archive.flush();
    // Results and playback ends still on their way must not reach the widgets, and running requests end now.
    workerChannel.close();
    requests.stopAll();
    form.attachedFiles.closeFileChooser();
}

void MainWindow::whenWindowRealized() {
    // On the first showing nothing is allocated yet; the window is about to get its default width.
    int width = get_width();
    if (width <= 0) {
        int height = 0;
        get_default_size(width, height);
    }
    form.panedMain.set_position(std::max(width, 0) * 55 / 100);
    if (auto frameClock = get_frame_clock(); frameClock && !firstFramePainted) {
        firstFrame = frameClock->signal_paint().connect(sigc::mem_fun(*this, &MainWindow::whenFirstFramePainted), true);
    }
    adjustAIRoleInterface();
}

void MainWindow::whenFirstFramePainted() {
    firstFrame.disconnect();
    firstFramePainted = true;
    // The kept work is read once the first frame is out, which a long history would otherwise hold up; the shown
    // role's work follows within the next frames, before the user can have typed a word.
    Glib::signal_idle().connect_once(sigc::track_obj(
                                         [this]() {
                                             restoreKeptWork();
                                             shownRole.reset();
                                             adjustAIRoleInterface();
                                         },
                                         *this),
                                     G_PRIORITY_HIGH_IDLE);
    if (keyPresenceWanted) {
        readKeyPresence();
    }
}

void MainWindow::whenButtonSettingsClicked() {
    // What the worker read last: the keyring is never asked on the main loop, where a Secret Service that does not
    // answer would hold the click for seconds. The dialog reads the keys itself and says when they changed.
    AppSettings& dialog = settingsDialog();
    dialog.prepareToShow(interfaceLanguagePosition, aiRolePosition, currentAIModel, storedKeyPresence);
    dialog.set_transient_for(*this);
    dialog.present();
}

void MainWindow::whenButtonSpeakerConfigurationClicked() {
    const auto position = static_cast<guint>(AiRole::Speaker);
    if (position < appCatalog.roleIds.size() && form.dropdownAIRole.get_selected() != position) {
        form.dropdownAIRole.set_selected(position);
    }
    whenButtonSettingsClicked();
}

std::string MainWindow::getText(const std::string& key) const {
    return areaContext.text(key);
}

AppSettings& MainWindow::settingsDialog() {
    if (!builtSettingsDialog) {
        builtSettingsDialog = std::make_unique<AppSettings>();
        AppSettings& dialog = *builtSettingsDialog;
        signalAIRoleChanged.connect(sigc::mem_fun(dialog, &AppSettings::whenRoleChanged));
        signalInterfaceLanguageChanged.connect(sigc::mem_fun(dialog, &AppSettings::whenInterfaceLanguageChanged));
        dialog.signalSettingsChanged.connect(sigc::mem_fun(*this, &MainWindow::populateAIModelDropdown));
        dialog.signalSettingsChanged.connect(sigc::mem_fun(*this, &MainWindow::updateSpeakerConfigurationTooltip));
        dialog.signalDeleteAllConversations.connect([this]() {
            if (ConversationStore* store = archive.getStore()) {
                store->deleteAll();
            }
            archive.forgetKept();
            // What is on screen goes too: the past and the current conversations alike.
            historyDialog.reset();
            for (const RoleTraits& traits : allRoleTraits()) {
                sessions[traits.role].clearConversation();
            }
            adjustAIRoleInterface();
        });
        dialog.signalShowFormattedChanged.connect([this](bool on) { answerPanes.setFormatted(on); });
        dialog.signalKeepConversationsChanged.connect([this](bool keep) {
            historyDialog.reset();
            if (!keep) {
                archive.close();
            } else {
                archive.open(ConversationStore::defaultFolder(), true);
                archive.keepEverything();
            }
            updateActions();
        });
    }
    return *builtSettingsDialog;
}

SpeakerArea& MainWindow::speakerArea() {
    if (!builtSpeakerArea) {
        builtSpeakerArea = std::make_unique<SpeakerArea>(areaContext);
        SpeakerArea& area = *builtSpeakerArea;
        form.panedLeftUpper.set_end_child(area);
        std::map<std::string_view, Gtk::Widget*> named;
        area.registerNamedWidgets(named);
        for (const auto& [name, widget] : named) {
            widget->set_visible(false);
        }
        form.addElements(named);

        area.buttonSpeakerConfiguration.signal_clicked().connect(
            sigc::mem_fun(*this, &MainWindow::whenButtonSpeakerConfigurationClicked));
        area.buttonProcessTTS.set_action_name("win.start-request");
        area.buttonPlayAudio.signal_clicked().connect(sigc::mem_fun(*this, &MainWindow::playAudio));
        area.waitBar.buttonStop.set_action_name("win.stop-request");
        contextMenu.applyContextMenu(area.textviewSpeakerInstruction);
        addStartShortcut(area.textviewSpeakerInstruction);

        // What the window's refreshes would have told it so far.
        area.applyInterfaceTexts();
        area.populateTTSVoiceDropdown();
        area.updateSpeakerConfigurationTooltip();
        area.updateSpeakerArea();
        updateStartHints();
        area.updatePlayAudioButtonSensitivity();
    }
    return *builtSpeakerArea;
}

ImageOptionBar& MainWindow::imageOptionBar() {
    if (!builtImageOptionBar) {
        builtImageOptionBar = std::make_unique<ImageOptionBar>(areaContext);
        ImageOptionBar& bar = *builtImageOptionBar;
        form.containerMainRightUpper.insert_child_after(bar, form.attachedFiles);
        std::map<std::string_view, Gtk::Widget*> named;
        bar.registerNamedWidgets(named);
        for (const auto& [name, widget] : named) {
            widget->set_visible(false);
        }
        form.addElements(named);
        contextMenu.applyContextMenu(bar.entryImagenCompressionQuality);
        contextMenu.applyContextMenu(bar.entryOpenAIOutputCompression);
        bar.applyInterfaceTexts();
        bar.adjustImageGenerationToolbar();
    }
    return *builtImageOptionBar;
}

void MainWindow::buildAreaOwning(FormElement element) {
    const std::string_view name = formElementName(element);
    if (!builtSpeakerArea && SpeakerArea::ownsWidget(name)) {
        speakerArea();
    } else if (!builtImageOptionBar && ImageOptionBar::ownsWidget(name)) {
        imageOptionBar();
    }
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
    const auto element = findFormElement(name);
    if (!element) {
        return nullptr;
    }
    buildAreaOwning(*element);
    const auto found = form.elements().find(*element);
    return found != form.elements().end() ? found->second : nullptr;
}

std::map<std::string_view, Gtk::Widget*> MainWindow::getNamedWidgets() {
    speakerArea();
    imageOptionBar();
    std::map<std::string_view, Gtk::Widget*> named;
    for (const auto& [element, widget] : form.elements()) {
        named[formElementName(element)] = widget;
    }
    return named;
}

RequestWaitBar& MainWindow::getRequestWaitBar(bool speech) {
    return speech ? speakerArea().waitBar : form.submitWaitBar;
}

void MainWindow::updateStartHints() {
    // Uses the key presence read with the last model list; reading the keyring here would run far too often.
    const StartHint hint = makeStartHint(appTexts, interfaceLanguagePosition, currentRole, currentAIModel,
                                         appConfig.getProviderOfModel(currentAIModel), apiKeyPresence);
    form.labelStartHint.set_text(hint.text);
    form.labelStartHint.set_visible(hint.kind != StartHint::Kind::None);
    // The start buttons stay sensitive without a key (the keyring may only be locked for now); they say why a
    // request would fail instead.
    form.dropdownAIModel.set_tooltip_text(hint.kind == StartHint::Kind::NoModel ? hint.text : std::string());
    form.buttonSubmit.set_tooltip_text(hint.text);
    if (SpeakerArea* speaker = speakerAreaIfBuilt()) {
        speaker->buttonProcessTTS.set_tooltip_text(hint.text);
    }
}

void MainWindow::restoreKeptWork() {
    archive.open(ConversationStore::defaultFolder(), appConfig.getKeepConversations());
    if (const StoreOpening* opening = archive.opening()) {
        if (!opening->movedAsidePath.empty()) {
            showNotice(fillPlaceholders(getText("conversations_moved_aside"), {opening->movedAsidePath}));
        } else if (!opening->available) {
            showNotice(fillPlaceholders(getText("conversations_not_kept"), {opening->reason}));
        }
    }
}

void MainWindow::showNotice(const std::string& text) {
    // Once: a second problem does not replace the first.
    if (!form.labelNotice.get_visible()) {
        form.labelNotice.set_text(text);
        form.labelNotice.set_visible(true);
    }
}

bool MainWindow::isReadingKeyPresence() const {
    return keyPresenceWanted || keyPresence.isPending();
}

void MainWindow::readKeyPresence() {
    keyPresenceWanted = true;
    if (!firstFramePainted) {
        return;
    }
    keyPresenceWanted = false;
    const NewestAnswer::Ticket asked = keyPresence.ask();
    const WorkerChannel::Sender sender = workerChannel.sender();
    const auto answer = [this, asked](ApiKeyPresence stored, ApiKeyPresence usable) {
        // Only the newest question counts: an older answer may predate a key the user just stored.
        if (!keyPresence.accept(asked)) {
            return;
        }
        storedKeyPresence = stored;
        apiKeyPresence = usable;
        const bool hintShown = form.labelStartHint.get_visible();
        updateStartHints();
        // The hint line takes height from the panes, whose dividers keep their proportions.
        if (form.labelStartHint.get_visible() != hintShown) {
            schedulePaneLayout();
        }
    };
    startWorkerThread(
        [sender, answer]() {
            const AppConfig config;
            const ApiKeyPresence stored = config.getApiKeyPresence();
            const ApiKeyPresence usable = getUsableKeyPresence(config, stored);
            sender.post([answer, stored, usable]() { answer(stored, usable); });
        },
        [&](const std::system_error&) {
            // No thread to spare: read here rather than leave the hints unanswered.
            const ApiKeyPresence stored = appConfig.getApiKeyPresence();
            answer(stored, getUsableKeyPresence(appConfig, stored));
        });
}
