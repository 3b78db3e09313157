#pragma once

#include "config/ConversationExport.h"
#include "config/ConversationRecord.h"
#include "mainwindow/QuestionDialog.h"
#include "text/AppTexts.h"

#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

// "Save conversation…": the desktop's file chooser offers a name made of the role and the date, its filter
// (Markdown or plain text) decides the format, and the file appears under its name only when complete. A file of
// that name is replaced only when the user agreed to it: GTK's chooser asks before it answers with a name that is
// taken; a name that was free then but is taken when the file is written gets a question of our own. A failure
// is said in one line, and leaves no file behind.
class ConversationSaver {
public:
    ConversationSaver(const AppTexts& texts, int languagePosition);
    ~ConversationSaver();
    ConversationSaver(const ConversationSaver&) = delete;
    ConversationSaver& operator=(const ConversationSaver&) = delete;

    // Texts of the chooser, questions and messages opened from now on.
    void applyInterfaceTexts(int languagePosition);

    // Opens the file chooser over the parent for a copy of the conversation, in the folder the last one went to
    // (at first the user's documents); a chooser still open is closed first. The parent must outlive the saver's
    // dialogs (or the saver).
    void save(Gtk::Window& parent, const Conversation& conversation);

    // The chooser's answer: writes the conversation to the chosen path. The plain text filter, when the user
    // picked it, makes the file plain text; otherwise an extension typed in the name decides, and Markdown
    // without one. The name gets the format's extension. GTK's chooser has asked about a chosen name that is
    // taken; a name changed here, or one taken meanwhile, is asked about here (getQuestion()). A failure shows
    // getMessage().
    void saveChosen(Gtk::Window& parent, const Conversation& conversation, const std::string& path,
                    bool plainTextFilterPicked);

    // The open chooser, if any, and the last question and message (hidden once answered).
    Glib::RefPtr<Gtk::FileChooserNative> getFileChooser() const { return fileChooser; }
    QuestionDialog* getQuestion() const { return question.get(); }
    QuestionDialog* getMessage() const { return message.get(); }

    // The path of a file just written.
    sigc::signal<void(const std::string& path)> signalSaved;

private:
    std::string text(const std::string& key) const;
    void whenFileChooserResponse(int response);
    // Writes the file; a taken name is replaced only with replaceAgreed, and otherwise asked about.
    void saveTo(Gtk::Window& parent, const Conversation& conversation, const std::string& path,
                ConversationExport::Format format, bool replaceAgreed);
    void askToReplace(Gtk::Window& parent, const Conversation& conversation, const std::string& path,
                      ConversationExport::Format format);
    void showFailure(Gtk::Window& parent, const std::string& path, const std::string& reason);

    const AppTexts& texts;
    int languagePosition;

    Glib::RefPtr<Gtk::FileChooserNative> fileChooser;
    Glib::RefPtr<Gtk::FileFilter> filterMarkdown;
    Glib::RefPtr<Gtk::FileFilter> filterPlainText;
    Gtk::Window* chooserParent = nullptr;
    std::string lastFolder;
    Conversation chosenConversation;

    // Separate, so that answering the question can lead to a message without destroying the dialog that answers.
    std::unique_ptr<QuestionDialog> question;
    std::unique_ptr<QuestionDialog> message;
};
