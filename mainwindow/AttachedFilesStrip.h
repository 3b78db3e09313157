#pragma once

#include "config/ConversationRecord.h"
#include "mainwindow/AttachmentText.h"
#include "mainwindow/SelectedFileInfo.h"
#include "mainwindow/WindowAreaContext.h"
#include "mainwindow/WorkerChannel.h"

#include <gdkmm/texture.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The files attached to the next request: a strip of chips, one per file with a button that drops it, fed by the
// desktop's file chooser, by files dropped onto the window and by pictures pasted into the message. Pictures show
// a thumbnail, read off the main loop. A chip is marked when the last request could not send its file as it is,
// and red when it was refused. The strip itself scrolls sideways below the message header; its Select Files
// button and file count sit in that header, where the window places them.
class AttachedFilesStrip : public Gtk::ScrolledWindow {
public:
    AttachedFilesStrip(WindowAreaContext& context, WorkerChannel& channel);
    AttachedFilesStrip(const AttachedFilesStrip&) = delete;
    AttachedFilesStrip& operator=(const AttachedFilesStrip&) = delete;

    // The strip itself under "scrolledwindowSelectedFiles", the button and the count.
    void registerNamedWidgets(std::map<std::string_view, Gtk::Widget*>& namedWidgets);

    // Files dropped anywhere on the area go to the shown role, when it takes files.
    void acceptDropsOn(Gtk::Widget& area);
    // Ctrl+V in the view attaches a picture on the clipboard as a PNG file; text is pasted as before.
    void acceptPastedPicturesIn(Gtk::TextView& view);

    // The attached files, sorted by path and without duplicates.
    const std::vector<SelectedFileInfo>& getFiles() const { return selectedFiles; }
    // Puts a role's stored list back; the chips follow with the next updateSelectedFilesPanel.
    void setFiles(const std::vector<SelectedFileInfo>& files) { selectedFiles = files; }
    // Adds files to the shown list, as the file chooser does.
    void attachFiles(const std::vector<std::string>& paths);
    // Drops every file and its chip.
    void clearFiles();
    // The attached files as the exchange records them: picture, document or file, by their shown names.
    std::vector<ExchangeAttachment> exchangeAttachments() const;
    // What a file is, as its first bytes said when it was shown (its name's guess until then).
    ExchangeAttachment::Kind kindOf(const SelectedFileInfo& file) const;
    // What reading each file for the last request found: a problem or a repaired text marks its chip.
    void applyFileReadReports(const std::vector<FileReadReport>& reports);
    // Rebuilds the chips and the count from the list; strip and count show only while files are attached.
    void updateSelectedFilesPanel();
    // The button's label and the count in the interface language.
    void applyInterfaceTexts();

    // The open file chooser, if any; closing it drops whatever it would still answer.
    Glib::RefPtr<Gtk::FileChooserNative> getFileChooser() const { return fileChooser; }
    void closeFileChooser();

    // After the user attached or dropped files (the start button may follow).
    sigc::signal<void()> signalFilesChanged;
    // Something the user must be told, in the interface language (a pasted picture that could not be saved).
    sigc::signal<void(const std::string&)> signalNotice;

    Gtk::Button buttonSelectFiles;
    Gtk::Label labelSelectedFilesCount;

private:
    // What a file was found to be, and its thumbnail when it is a picture that could be decoded.
    struct Preview {
        ExchangeAttachment::Kind kind = ExchangeAttachment::Kind::File;
        Glib::RefPtr<Gdk::Texture> thumbnail;
    };

    void whenButtonSelectFilesClicked();
    void whenFileChooserResponse(int response);
    bool whenFilesDropped(const Glib::ValueBase& value, double x, double y);
    bool whenPasteClipboard(Gtk::TextView& view);
    void savePastedPicture(const Glib::RefPtr<Gdk::Texture>& texture);
    bool takesFiles() const;
    void loadPreviews();
    Gtk::Widget* makeChip(const SelectedFileInfo& file);
    void removeSelectedFile(SelectedFileInfo file);
    std::string countText() const;

    WindowAreaContext& context;
    WorkerChannel& channel;
    Gtk::Box boxSelectedFiles{Gtk::Orientation::HORIZONTAL, 5};

    std::vector<SelectedFileInfo> selectedFiles;
    // What went wrong when a file was last read, by full path.
    std::map<std::string, FileReadReport> attachmentProblems;
    // By full path; a path in previewsLoading is being looked at by a worker.
    std::map<std::string, Preview> previews;
    std::set<std::string> previewsLoading;
    Glib::RefPtr<Gtk::FileChooserNative> fileChooser;
    Glib::RefPtr<Gtk::DropTarget> dropTarget;
};
