/*
 * Shows the selected files as a row of chips, each with a button that removes its file. The list
 * is the source: removal edits it, then the whole panel is rebuilt from it.
 */
#include "mainwindow/MainWindow.h"

#include <gtkmm/frame.h>

#include <algorithm>

void MainWindow::updateSelectedFilesPanel() {
    // Each pass removes the first child, so the next one moves up until get_first_child returns
    // null.
    while (Gtk::Widget* chip = boxSelectedFiles.get_first_child()) {
        boxSelectedFiles.remove(*chip);
    }
    for (const SelectedFileInfo& file : selectedFiles) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
        row->set_margin(2);
        auto* name = Gtk::make_managed<Gtk::Label>(file.displayName);
        name->set_tooltip_text(file.fullPath);
        auto* remove = Gtk::make_managed<Gtk::Button>("x");
        remove->set_valign(Gtk::Align::CENTER);
        remove->set_halign(Gtk::Align::CENTER);
        remove->add_css_class("flat");
        // sigc::bind stores a copy of the entry, so the handler does not depend on an element that
        // a later erase may move.
        remove->signal_clicked().connect(sigc::bind(sigc::mem_fun(*this, &MainWindow::removeSelectedFile), file));
        row->append(*name);
        row->append(*remove);
        auto* frame = Gtk::make_managed<Gtk::Frame>();
        frame->set_child(*row);
        boxSelectedFiles.append(*frame);
    }
    const bool anyFile = !selectedFiles.empty();
    scrolledwindowSelectedFiles.set_visible(anyFile);
    labelSelectedFilesCount.set_text(getText("selected_files_count") + std::to_string(selectedFiles.size()));
    labelSelectedFilesCount.set_visible(anyFile);
}

// Matches by full path: if the same path is listed twice, one click removes both entries.
void MainWindow::removeSelectedFile(SelectedFileInfo file) {
    // By value: the chip whose button runs this is destroyed on the way.
    std::erase_if(selectedFiles, [&file](const SelectedFileInfo& entry) { return entry.fullPath == file.fullPath; });
    updateSelectedFilesPanel();
    updateSubmitSensitivity();
}
