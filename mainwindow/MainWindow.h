#pragma once

#include "config/AppConfig.h"
#include "config/NewestAnswer.h"
#include "contextmenu/AppContextMenu.h"
#include "layout/UpdateBlocker.h"
#include "mainwindow/AnswerPanes.h"
#include "mainwindow/ConversationSaver.h"
#include "mainwindow/HistoryDialog.h"
#include "mainwindow/ImageOptionBar.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/RoleArchive.h"
#include "mainwindow/RoleLayout.h"
#include "mainwindow/RoleRequests.h"
#include "mainwindow/RoleSession.h"
#include "mainwindow/SpeakerArea.h"
#include "mainwindow/WorkerChannel.h"
#include "settings/AppSettings.h"
#include "text/AppCatalog.h"
#include "text/AppTexts.h"

#include <giomm/simpleaction.h>
#include <gtkmm/applicationwindow.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The program's only top-level window: one fixed form whose elements are shown and captioned per AI role and
// interface language. Each role's work is a session the window draws when the role is shown; the requests, the
// answer panes and the form are rooms of their own. It is built hidden and presented through signalWindowReady
// once refreshAfterConstruction has filled every list and applied the texts and the role.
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

    // The named elements of the form, for tests. Asking for one of an area not built yet builds that area; the
    // whole list has every area built.
    Gtk::Widget* getNamedWidget(std::string_view name);
    std::map<std::string_view, Gtk::Widget*> getNamedWidgets();
    std::string getCurrentRole() const { return std::string(roleTraits(currentRole).id); }
    const std::string& getCurrentAIModel() const { return currentAIModel; }
    int getInterfaceLanguagePosition() const { return interfaceLanguagePosition; }
    Glib::RefPtr<Gtk::FileChooserNative> getFileChooser() const { return form.attachedFiles.getFileChooser(); }
    // The settings dialog the window owns (shown by the settings button and Ctrl+comma).
    AppSettings& getSettingsDialog() { return settingsDialog(); }
    // The waiting line in Process's place (speech) or Submit's.
    RequestWaitBar& getRequestWaitBar(bool speech);
    // The line that tells a first-time user why nothing can be sent yet (hidden when all is set).
    const Gtk::Label& getStartHint() const { return form.labelStartHint; }
    // Whether a newer answer on which API keys are present is still to come (the hints may change with it).
    bool isReadingKeyPresence() const;

protected:
    bool on_close_request() override;

private:
    // Frame, start-up and the areas built on first use (MainWindow.cpp).
    void resetSessionState();
    void connectSignals();
    // The window goes: its work kept, its requests and workers ended.
    void windUp();
    void whenWindowRealized();
    void whenFirstFramePainted();
    void whenButtonSettingsClicked();
    void whenButtonSpeakerConfigurationClicked();
    SpeakerArea& speakerArea();
    ImageOptionBar& imageOptionBar();
    SpeakerArea* speakerAreaIfBuilt() const { return builtSpeakerArea.get(); }
    ImageOptionBar* imageOptionBarIfBuilt() const { return builtImageOptionBar.get(); }
    AppSettings& settingsDialog();
    void buildAreaOwning(FormElement element);
    void adjustAreasToModel();
    void updateStartHints();
    void readKeyPresence();
    // The kept conversations: read at start, and what went wrong with them said once.
    void restoreKeptWork();
    void showNotice(const std::string& text);
    std::string getText(const std::string& key) const;

    // Texts and the top bar's lists (MainWindowSelection.cpp).
    void applyInterfaceTexts();
    void populateAIRoleDropdown();
    void populateInterfaceLanguageDropdown();
    void populateTranslationLanguageDropdown();
    void populateAIModelDropdown();
    void updateSpeakerConfigurationTooltip();
    void whenDropdownAIRoleChanged();
    void whenDropdownInterfaceLanguageChanged();
    void whenDropdownAIModelChanged();
    void whenDropdownTranslationLanguageChanged();

    // The shown role and its session (MainWindowRoles.cpp).
    void adjustAIRoleInterface();
    void keepShownInputs();
    void drawSession();
    bool isShown(ShownWhen when) const;
    void showExplanationOrLog(bool explanation);
    void labelExplanationOrLogButton();
    void updateClearChatHistoryButton();
    void schedulePaneLayout();
    void layoutPanesForRole();
    void updateControlsSensitivity();
    void updateImagePreview();
    // The past conversations (Ctrl+H), one continued, and the shown one saved to a file (Ctrl+S).
    void showHistory();
    void continueConversation(std::int64_t id);
    void saveConversation();
    std::function<AnswerWords(int language)> wordsByLanguage() const;

    // What can be done, and the keys (MainWindowActions.cpp).
    void installActions();
    void updateActions();
    void scheduleActionsUpdate();
    void setUpKeyboardShortcuts();
    void addStartShortcut(Gtk::TextView& view);
    bool activateStartRequest();

    // Requests and their answers (MainWindowRequests.cpp).
    void startRequest();
    CommunicationRequestData collectRequestData() const;
    void whenPiece(AiRole role, const std::string& output, const std::string& addition);
    void whenFinished(AiRole role, CommunicationCallbackData result);
    void dropSentMedia(AiRole role);
    bool stopShownRequest();
    void updateRequestWaitBars();
    void playAudio();
    void openLastPicture();
    AnswerWords answerWords() const;

    // Closed first when the window goes: nothing a worker posts runs after that.
    WorkerChannel workerChannel;
    AppConfig appConfig;
    AppTexts appTexts;
    AppCatalog appCatalog;
    AppContextMenu contextMenu{*this};

    AiRole currentRole = AiRole::Translator;
    std::string currentAIModel;
    std::string interfaceLanguage;
    std::string translationLanguage;
    int aiRolePosition = 0;
    int interfaceLanguagePosition = 0;
    int translationLanguagePosition = 0;
    // The role whose session the form shows, once one is drawn.
    std::optional<AiRole> shownRole;

    RoleSessions sessions;
    WindowAreaContext areaContext{appConfig,   appCatalog,     appTexts, interfaceLanguagePosition,
                                  currentRole, currentAIModel, sessions};
    MainForm form{areaContext, workerChannel, contextMenu};
    AnswerPanes answerPanes{form};
    RoleRequests requests{workerChannel};
    RoleArchive archive{sessions, workerChannel, [this]() { keepShownInputs(); }};
    std::unique_ptr<SpeakerArea> builtSpeakerArea;
    std::unique_ptr<ImageOptionBar> builtImageOptionBar;
    std::unique_ptr<AppSettings> builtSettingsDialog;

    // Pending while a list is replaced and its saved position selected.
    UpdateBlocker updatingAIRoleDropdown;
    UpdateBlocker updatingInterfaceLanguageDropdown;
    UpdateBlocker updatingAIModelDropdown;
    UpdateBlocker updatingTranslationLanguageDropdown;

    Glib::RefPtr<Gio::SimpleAction> startRequestAction;
    Glib::RefPtr<Gio::SimpleAction> stopRequestAction;
    Glib::RefPtr<Gio::SimpleAction> historyAction;
    Glib::RefPtr<Gio::SimpleAction> saveConversationAction;
    std::unique_ptr<HistoryDialog> historyDialog;
    ConversationSaver conversationSaver{appTexts, 0};
    sigc::connection actionsUpdateTimer;
    // An update waits for the answer being written.
    bool actionsUpdateAfterWriting = false;
    sigc::connection paneLayoutAfterFrame;
    sigc::connection firstFrame;

    // Which API keys were present when last read; every key until the first answer. storedKeyPresence leaves out
    // local servers: what the settings dialog starts from. Read only once the first frame is painted.
    ApiKeyPresence apiKeyPresence{true, true, true};
    ApiKeyPresence storedKeyPresence{true, true, true};
    bool firstFramePainted = false;
    bool keyPresenceWanted = false;
    NewestAnswer keyPresence;
};
