#pragma once

#include "config/ConversationStore.h"
#include "mainwindow/ConversationSaver.h"
#include "mainwindow/QuestionDialog.h"
#include "text/AppTexts.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A role's past conversations, the most recently used first (date, model, first line), with a search field that
// finds words in any of them. The chosen one is shown to read; it can be continued, exported or deleted (after a
// question). Escape closes the window (in the search field it first empties a search); Enter on a row moves to
// its text.
class HistoryDialog : public Gtk::Window {
public:
    // The store must outlive the dialog.
    HistoryDialog(ConversationStore& store, const AppTexts& texts, int languagePosition);
    HistoryDialog(const HistoryDialog&) = delete;
    HistoryDialog& operator=(const HistoryDialog&) = delete;

    // Shows the role's past conversations over the parent, with an empty search, and brings the window forward.
    void showRole(Gtk::Window& parent, AiRole role);
    // Relabels everything in the interface language.
    void applyInterfaceTexts(int languagePosition);
    // Reads the list again for the current search, keeping the chosen conversation when it is still there.
    void refresh();

    // The conversations listed, in order, and the one chosen to read (0: none).
    const std::vector<std::int64_t>& listedConversations() const { return listedIds; }
    std::int64_t chosenConversation() const { return chosen ? chosen->id : 0; }
    // Chooses a listed conversation as a click on its row does; false when it is not listed.
    bool choose(std::int64_t id);
    AiRole getRole() const { return role; }

    // The question before a delete (hidden once answered) and the saver behind Export.
    QuestionDialog* getQuestion() const { return question.get(); }
    ConversationSaver& getSaver() { return saver; }

    // Continue: the conversation becomes the role's current one. The window calls the store and redraws; the
    // dialog has closed already.
    sigc::signal<void(std::int64_t id)> signalContinue;

    Gtk::SearchEntry entrySearch;
    Gtk::ListBox listConversations;
    Gtk::TextView textviewConversation;
    Gtk::Button buttonContinue;
    Gtk::Button buttonExport;
    Gtk::Button buttonDelete;
    Gtk::Button buttonClose;

private:
    std::string text(const std::string& key) const;
    void fillList(const std::vector<PastConversation>& conversations, bool unreadable);
    void showChosen(std::int64_t id);
    void updateButtons();
    void whenRowSelected(Gtk::ListBoxRow* row);
    void whenRowActivated(Gtk::ListBoxRow* row);
    void whenSearchStopped();
    void whenButtonContinueClicked();
    void whenButtonExportClicked();
    void whenButtonDeleteClicked();

    ConversationStore& store;
    const AppTexts& texts;
    int languagePosition;
    AiRole role = AiRole::Translator;

    Gtk::Label labelPlaceholder;
    Gtk::ScrolledWindow scrolledList;
    Gtk::ScrolledWindow scrolledConversation;
    Gtk::Paned paned{Gtk::Orientation::HORIZONTAL};
    Gtk::Box boxButtons{Gtk::Orientation::HORIZONTAL, 6};

    std::vector<std::int64_t> listedIds;       // by row index
    std::vector<std::string> listedFirstLines; // by row index, for the delete question
    std::optional<Conversation> chosen;
    // Set while the list is rebuilt, so the selection's changes there are not the user's.
    bool refilling = false;

    ConversationSaver saver;
    std::unique_ptr<QuestionDialog> question;
};
