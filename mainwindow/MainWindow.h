#pragma once

#include <giomm/simpleaction.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/label.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/AppConfig.h"
#include "contextmenu/AppContextMenu.h"
#include "layout/UpdateBlocker.h"
#include "mainwindow/AttachedFilesStrip.h"
#include "mainwindow/ImageOptionBar.h"
#include "mainwindow/ImagePreview.h"
#include "mainwindow/RequestWaitBar.h"
#include "mainwindow/RoleConfig.h"
#include "mainwindow/RunningRequests.h"
#include "mainwindow/SelectedFileInfo.h"
#include "mainwindow/SpeakerArea.h"
#include "mainwindow/TextFeeder.h"
#include "mainwindow/WindowAreaContext.h"
#include "mainwindow/WorkerChannel.h"
#include "settings/AppSettings.h"
#include "text/AppCatalog.h"
#include "text/AppTexts.h"

// The program's only top-level window: one fixed form whose widgets are shown, hidden and labelled per AI
// role and interface language. It is built hidden and presented through signalWindowReady once
// refreshAfterConstruction has filled every list and applied the texts and the role.
class MainWindow : public Gtk::ApplicationWindow {
public:
    MainWindow();
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Emitted from the main loop once the first refresh is complete; its handler presents the window.
    sigc::signal<void()> signalWindowReady;
    // Carry a drop-down position; keep the settings dialog on the window's language and role.
    sigc::signal<void(const int&)> signalInterfaceLanguageChanged;
    sigc::signal<void(const int&)> signalAIRoleChanged;

    // Start-up: the reset sequence, then signalWindowReady from the next main loop iteration.
    void refreshAfterConstruction();
    void resetSessionState();

    // Applies the current role to the whole form (does nothing before the window is realized).
    void adjustAIRoleInterface();
    // All captions in the current interface language, keeping the selected role.
    void applyInterfaceTexts();
    // Refills the model drop-down for the current role's model type (also after the settings changed).
    void populateAIModelDropdown();
    void updateSpeakerConfigurationTooltip();

    // The named widgets of the form and the role table built from them. Asking for a widget of an area not built yet
    // builds that area; the whole list has every area built.
    Gtk::Widget* getNamedWidget(std::string_view name);
    const std::map<std::string_view, Gtk::Widget*>& getNamedWidgets();
    const std::map<std::string, RoleConfig>& getRoleConfigs() const { return roleConfigs; }
    const std::string& getCurrentRole() const { return currentRole; }
    const std::string& getCurrentAIModel() const { return currentAIModel; }
    int getInterfaceLanguagePosition() const { return interfaceLanguagePosition; }
    // Attached files: the open file chooser, if any.
    Glib::RefPtr<Gtk::FileChooserNative> getFileChooser() const { return attachedFiles.getFileChooser(); }
    // The settings dialog the window owns (shown by the settings button and Ctrl+comma).
    AppSettings& getSettingsDialog() { return settingsDialog(); }
    // The waiting line in Process's place (speech) or Submit's.
    RequestWaitBar& getRequestWaitBar(bool speech);
    // The line that tells a first-time user why nothing can be sent yet (hidden when all is set).
    const Gtk::Label& getStartHint() const { return labelStartHint; }
    // Whether a newer answer on which API keys are present is still to come (the hints may change with it).
    bool isReadingKeyPresence() const { return keyPresenceWanted || keyPresenceAnswered != keyPresenceAsked; }

protected:
    bool on_close_request() override;

private:
    // Start-up and frame handlers.
    void emitWindowReady();
    void whenWindowRealized();
    void whenButtonSettingsClicked();
    void whenButtonSpeakerConfigurationClicked();

    // The areas only some roles show are built the first time they are needed: a role that shows them, a request or
    // a result of theirs, or a question for one of their widgets. The *IfBuilt forms are null before that.
    SpeakerArea& speakerArea();
    ImageOptionBar& imageOptionBar();
    SpeakerArea* speakerAreaIfBuilt() const { return builtSpeakerArea.get(); }
    ImageOptionBar* imageOptionBarIfBuilt() const { return builtImageOptionBar.get(); }
    AppSettings& settingsDialog();
    bool settingsDialogShown() const { return builtSettingsDialog && builtSettingsDialog->get_visible(); }
    void buildSpeakerArea();
    void buildImageOptionBar();
    // The voice list and the image options follow the chosen model.
    void adjustAreasToModel();
    // Builds the area a widget name belongs to, if it is not built yet.
    void buildAreaOwning(std::string_view name);
    // An area's widgets join the named widgets hidden; the role shows them.
    void registerAreaWidgets(const std::function<void(std::map<std::string_view, Gtk::Widget*>&)>& registerArea);
    // Ctrl+Enter in an input starts the shown role's request.
    void addStartShortcut(Gtk::TextView& view);

    // Construction steps.
    void buildWidgetTree();
    void configureWidgets();
    void connectSignals();
    void attachContextMenu();
    void registerNamedWidgets();
    void initializeRoleConfigs();

    // What can be done: the actions win.start-request, win.stop-request and win.settings, which the buttons and
    // the keys activate; updateActions alone decides which are enabled.
    void installActions();
    void updateActions();
    // Input changes reach updateActions only after a pause in typing.
    void scheduleActionsUpdate();
    void whenStartRequestActivated();

    // Keyboard shortcuts and names for assistive technologies.
    void setUpKeyboardShortcuts();
    bool activateStartRequest();
    void labelInputsForAccessibility();
    void applyAccessibleTexts();

    // First-run hints: why the shown role cannot send a request yet (no model, no API key).
    void updateStartHints();
    // Reads which API keys are present on a worker (D-Bus round trips to the secret store), never before the first
    // frame is painted; the answer updates the hints. Until the first answer no key is reported missing.
    void readKeyPresence();
    void whenFirstFramePainted();

    // Role interface and sensitivity.
    void clearRoleInputs();
    void schedulePaneLayout();
    void whenFramePainted();
    void layoutPanesForRole();
    void updateControlsSensitivity();

    // Interface texts.
    void populateAIRoleDropdown();
    // The role list in the interface language, with the window's role selected.
    void fillAIRoleDropdown();

    // Selections and the per-role store of widget values.
    void populateInterfaceLanguageDropdown();
    void populateTranslationLanguageDropdown();
    void whenDropdownAIRoleChanged();
    void whenDropdownInterfaceLanguageChanged();
    void whenDropdownAIModelChanged();
    void whenDropdownTranslationLanguageChanged();
    void saveRoleWidgetValues();
    void restoreRoleWidgetValues(const std::string& roleId);
    void applyWidgetValue(Gtk::Widget& widget, const std::any& value);
    int& modelPositionOfCurrentType();
    settings_keys::PositionKey modelIndexKeyOfCurrentRole() const;

    // Chat context and history.
    void whenCheckbuttonChatContextToggled();
    void whenButtonExplanationOrHistoryClicked();
    void updateExplanationOrHistoryButtonLabel();
    void whenButtonClearChatHistoryClicked();
    void updateClearChatHistoryButton();
    void whenChatHistoryChanged();
    void scrollChatHistoryToEnd();

    // Request dispatch and result presentation (text workflows; speech and image results have their own branch).
    void whenButtonSubmitClicked();
    void whenButtonProcessTTSClicked();
    std::string buildCharacterCountText() const;
    void requestCommunication();
    CommunicationRequestData collectRequestData() const;
    void receiveResult(CommunicationCallbackData result);
    void showCommunicationResult();
    void showSpeechResult(const CommunicationCallbackData& result);
    void showImageResult(const CommunicationCallbackData& result);
    void showTextResult(const CommunicationCallbackData& result);
    void appendChatEntry(const std::string& entry);
    // An output view, the name it is stored under (its scrolled window's), and the text a result puts in it.
    struct ResultPane {
        const char* name;
        Gtk::TextView* view;
        TextFeeder::Text text;
    };
    // A result for a role that is not shown: into its stored panes and log, after `lead` when the log is not empty.
    void storeResultForRole(const std::string& role, const std::vector<ResultPane>& panes,
                            const std::vector<TextFeeder::Text>& entry, const std::string& lead);
    // Closes the worker channel and the file chooser and stops every request, when the window closes or is destroyed.
    void stopPendingWorkflows();

    // Running requests: the waiting line in the start button's place, Stop, and answers shown as they are written.
    void updateRequestWaitBars();
    bool stopShownRequest();
    void showPartialAnswer(const std::string& role, std::uint64_t id, const std::string& output,
                           const std::string& addition);
    // The shown role's running request, drawn again after the role's values were put back.
    void presentRunningRequest();
    // The live answer of a role that answers in its log leaves the log (the role is left, or its result is in).
    void withdrawLiveAnswer();
    bool isLiveAnswerInLog(const RunningRequests::Request& request);
    void drawLiveLog(RunningRequests::Request& request);
    void updateImagePreview();

    // Speaker workflow: playback of the speaker area's last audio file.
    void playAudio();
    void whenPlaybackEnded();

    // Image generation workflow: Show Image.
    void whenButtonShowImageClicked();

    std::string getText(const std::string& key) const;

    // Which API keys were present when they were last read (on a model, settings or language change); every key
    // until the first answer.
    ApiKeyPresence apiKeyPresence{true, true, true};
    // The keys themselves from the same read, without local servers: what the settings dialog starts from.
    ApiKeyPresence storedKeyPresence{true, true, true};
    bool firstFramePainted = false;
    bool keyPresenceWanted = false;
    std::uint64_t keyPresenceAsked = 0;
    std::uint64_t keyPresenceAnswered = 0;
    sigc::connection firstFrame;

    // Request dispatch: results, file reports and playback ends arrive by value through the channel, which runs
    // them on the main loop; communicationResult is the one being shown. Workers hold the channel, never the
    // window. Closed (dropping what is queued and cancelling the exchanges) before the widgets go.
    CommunicationCallbackData communicationResult;
    WorkerChannel workerChannel;
    RunningRequests runningRequests;
    // Writes answers into the panes and the log in order; long ones in slices, so the window keeps responding.
    TextFeeder textFeeder;

    AppConfig appConfig;
    // Built when first shown (or asked for).
    std::unique_ptr<AppSettings> builtSettingsDialog;
    AppTexts appTexts;
    AppCatalog appCatalog;
    AppContextMenu contextMenu{*this};

    // Remembered positions.
    int aiRolePosition = 0;
    int interfaceLanguagePosition = 0;
    int translationLanguagePosition = 0;
    int aiModelPosition = 0;
    int textModelPosition = 0;
    int ttsModelPosition = 0;
    int imageGenerationModelPosition = 0;

    // Drop-down update guards: pending while a list is replaced and its saved position selected.
    UpdateBlocker updatingAIRoleDropdown;
    UpdateBlocker updatingInterfaceLanguageDropdown;
    UpdateBlocker updatingAIModelDropdown;
    UpdateBlocker updatingTranslationLanguageDropdown;
    bool chatContextEnabled = false;
    bool explanationShown = true;
    bool imageAvailable = false;

    std::string currentRole;
    std::string currentAIModel;
    std::string interfaceLanguage;
    std::string translationLanguage;
    std::string lastImageFilePath;

    // Per role id: the stored values of the role's elements, by element name.
    RoleWidgetValues roleWidgetValues;
    // Stored with the roles that switch between explanation and log: whether the explanation was shown.
    static constexpr const char* explanationShownValue = "explanationShownData";
    UpdateBlocker restoringRoleValues;

    // What the areas of the form read from the window.
    WindowAreaContext areaContext{appConfig,   appCatalog,     appTexts,         interfaceLanguagePosition,
                                  currentRole, currentAIModel, roleWidgetValues, restoringRoleValues};

    RequestWaitBar submitWaitBar{areaContext};
    ImagePreview imagePreview{workerChannel};

    Glib::RefPtr<Gio::SimpleAction> startRequestAction;
    Glib::RefPtr<Gio::SimpleAction> stopRequestAction;
    sigc::connection actionsUpdateTimer;
    // An update waits for the answer being written (TextFeeder::then).
    bool actionsUpdateAfterWriting = false;
    sigc::connection paneLayoutAfterFrame;

    // The form. Containers and paneds first, in tree order.
    Gtk::Box boxRoot{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box boxTopBar{Gtk::Orientation::HORIZONTAL, 5};
    Gtk::Box boxTopToolbar{Gtk::Orientation::HORIZONTAL};
    Gtk::Paned panedMain{Gtk::Orientation::HORIZONTAL};
    Gtk::Paned panedLeft{Gtk::Orientation::VERTICAL};
    Gtk::Paned panedLeftUpper{Gtk::Orientation::VERTICAL};
    Gtk::Box containerMainLeftUpper{Gtk::Orientation::VERTICAL, 5};
    Gtk::Box boxUserTextHeader{Gtk::Orientation::HORIZONTAL, 5};
    Gtk::Box containerMainLeftLower{Gtk::Orientation::VERTICAL, 5};
    Gtk::Box boxAITextHeader{Gtk::Orientation::HORIZONTAL, 5};
    Gtk::Paned panedRight{Gtk::Orientation::VERTICAL};
    Gtk::Box containerMainRightUpper{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box boxUserMessageHeader{Gtk::Orientation::HORIZONTAL, 5};
    Gtk::Box boxSubmitToolbar{Gtk::Orientation::HORIZONTAL};
    Gtk::Box containerMainRightLower{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box boxAIExplanationHeader{Gtk::Orientation::HORIZONTAL, 5};

    // The areas with widgets and state of their own; each registers its widgets in namedWidgets.
    std::unique_ptr<SpeakerArea> builtSpeakerArea;
    std::unique_ptr<ImageOptionBar> builtImageOptionBar;
    AttachedFilesStrip attachedFiles{areaContext};

    Gtk::Label labelAIRole;
    Gtk::Label labelInterfaceLanguage;
    Gtk::Label labelAIModel;
    Gtk::Label labelUserText;
    Gtk::Label labelBlackboard;
    Gtk::Label labelTranslationLanguage;
    Gtk::Label labelAIText;
    Gtk::Label labelTeacherExplanation;
    Gtk::Label labelUserMessage;
    Gtk::Label labelChatContext;
    Gtk::Label labelAIExplanation;
    Gtk::Label labelChatHistory;
    // Not a named widget: the role mechanism never shows it; updateStartHints does.
    Gtk::Label labelStartHint;

    Gtk::DropDown dropdownAIRole;
    Gtk::DropDown dropdownInterfaceLanguage;
    Gtk::DropDown dropdownAIModel;
    Gtk::DropDown dropdownTranslationLanguage;

    Gtk::Button buttonSettings;
    Gtk::Button buttonSubmit;
    Gtk::Button buttonExplanationOrHistory;
    Gtk::Button buttonClearChatHistory;
    Gtk::Button buttonShowImage;

    Gtk::CheckButton checkbuttonChatContext;

    Gtk::TextView textviewUserText;
    Gtk::TextView textviewBlackboard;
    Gtk::TextView textviewAIText;
    Gtk::TextView textviewTeacherExplanation;
    Gtk::TextView textviewUserMessage;
    Gtk::TextView textviewAIExplanation;
    Gtk::TextView textviewChatHistory;

    Gtk::ScrolledWindow scrolledwindowUserText;
    Gtk::ScrolledWindow scrolledwindowBlackboard;
    Gtk::ScrolledWindow scrolledwindowAIText;
    Gtk::ScrolledWindow scrolledwindowTeacherExplanation;
    Gtk::ScrolledWindow scrolledwindowUserMessage;
    Gtk::ScrolledWindow scrolledwindowAIExplanation;
    Gtk::ScrolledWindow scrolledwindowChatHistory;

    std::map<std::string_view, Gtk::Widget*> namedWidgets;
    std::map<std::string, RoleConfig> roleConfigs;
};
