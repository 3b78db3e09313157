#pragma once

#include "mainwindow/AttachedFilesStrip.h"
#include "mainwindow/FormElement.h"
#include "mainwindow/ImagePreview.h"
#include "mainwindow/RequestWaitBar.h"
#include "mainwindow/WindowAreaContext.h"
#include "mainwindow/WorkerChannel.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <map>
#include <string_view>

class AppContextMenu;

// The main window's fixed form: the top bar, the paned columns, their captions, inputs and answer panes, and the
// areas every role may show. It builds the tree, names its elements, captions them in the interface language and
// labels its inputs for screen readers; which of them a role shows is the window's.
class MainForm {
public:
    MainForm(WindowAreaContext& context, WorkerChannel& channel, AppContextMenu& contextMenu);
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    // The captions in the interface language (the role list is the window's).
    void applyInterfaceTexts();
    // The form's elements by typed id, areas built later join through addElements.
    std::map<FormElement, Gtk::Widget*>& elements() { return namedElements; }
    void addElements(const std::map<std::string_view, Gtk::Widget*>& named);
    // The text view of a pane the sessions hold (see RoleSession::paneText); null for any other element.
    Gtk::TextView* paneView(FormElement pane);

    WindowAreaContext& context;

    // Containers and paneds first, in tree order.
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

    RequestWaitBar submitWaitBar{context};
    ImagePreview imagePreview;
    AttachedFilesStrip attachedFiles;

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
    // Not a role's element: the role table never shows it; the start hints do.
    Gtk::Label labelStartHint;
    // Said once: the kept conversations could not be read or written.
    Gtk::Label labelNotice;

    Gtk::DropDown dropdownAIRole;
    Gtk::DropDown dropdownInterfaceLanguage;
    Gtk::DropDown dropdownAIModel;
    Gtk::DropDown dropdownTranslationLanguage;

    Gtk::Button buttonSettings;
    Gtk::Button buttonSubmit;
    Gtk::Button buttonExplanationOrHistory;
    Gtk::Button buttonClearChatHistory;
    // Shown with Clear: the past conversations Clear keeps.
    Gtk::Button buttonHistory;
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

private:
    void buildWidgetTree();
    void configureWidgets();
    void registerElements();
    void labelInputsForAccessibility();

    std::map<FormElement, Gtk::Widget*> namedElements;
};
