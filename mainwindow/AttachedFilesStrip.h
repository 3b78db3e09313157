#pragma once

#include "mainwindow/AttachmentText.h"
#include "mainwindow/SelectedFileInfo.h"
#include "mainwindow/WindowAreaContext.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The files attached to the next request: a strip of chips, one per file with a button that drops it, fed by the
// desktop's file chooser. A chip is marked when the last request could not send its file as it is. The strip
// itself scrolls sideways below the message header; its Select Files button and file count sit in that header,
// where the window places them.
class AttachedFilesStrip : public Gtk::ScrolledWindow {
public:
    explicit AttachedFilesStrip(WindowAreaContext& context);
    AttachedFilesStrip(const AttachedFilesStrip&) = delete;
    AttachedFilesStrip& operator=(const AttachedFilesStrip&) = delete;

    // The strip itself under "scrolledwindowSelectedFiles", the button and the count.
    void registerNamedWidgets(std::map<std::string_view, Gtk::Widget*>& namedWidgets);

    // The attached files, sorted by path and without duplicates.
    const std::vector<SelectedFileInfo>& getFiles() const { return selectedFiles; }
    // Puts a role's stored list back; the chips follow with the next updateSelectedFilesPanel.
    void setFiles(const std::vector<SelectedFileInfo>& files) { selectedFiles = files; }
    // Drops every file and its chip.
    void clearFiles();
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

    Gtk::Button buttonSelectFiles;
    Gtk::Label labelSelectedFilesCount;

private:
    void whenButtonSelectFilesClicked();
    void whenFileChooserResponse(int response);
    void attachFiles(const std::vector<std::string>& paths);
    void removeSelectedFile(SelectedFileInfo file);
    std::string countText() const;

    WindowAreaContext& context;
    Gtk::Box boxSelectedFiles{Gtk::Orientation::HORIZONTAL, 5};

    std::vector<SelectedFileInfo> selectedFiles;
    // What went wrong when a file was last read, by full path.
    std::map<std::string, FileReadReport> attachmentProblems;
    Glib::RefPtr<Gtk::FileChooserNative> fileChooser;
};
