#include "mainwindow/AttachedFilesStrip.h"

#include "layout/AccessibleNames.h"
#include "mainwindow/ChatTexts.h"
#include "mainwindow/SelectedFileNames.h"

#include <gio/gio.h>
#include <giomm/listmodel.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/frame.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace {

Glib::RefPtr<Gtk::FileFilter> makeFilter(const char* name, std::initializer_list<const char*> patterns) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(name);
    for (const char* pattern : patterns) {
        filter->add_pattern(pattern);
    }
    return filter;
}

} // namespace

AttachedFilesStrip::AttachedFilesStrip(WindowAreaContext& context) : context(context) {
    set_child(boxSelectedFiles);
    set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::NEVER);
    set_vexpand(false);
    buttonSelectFiles.signal_clicked().connect(sigc::mem_fun(*this, &AttachedFilesStrip::whenButtonSelectFilesClicked));
}

void AttachedFilesStrip::registerNamedWidgets(std::map<std::string_view, Gtk::Widget*>& namedWidgets) {
    namedWidgets.insert({{"buttonSelectFiles", &buttonSelectFiles},
                         {"labelSelectedFilesCount", &labelSelectedFilesCount},
                         {"scrolledwindowSelectedFiles", this}});
}

void AttachedFilesStrip::whenButtonSelectFilesClicked() {
    if (fileChooser) {
        // Already open: bring it forward instead of stacking a second one.
        fileChooser->show();
        return;
    }
    fileChooser = Gtk::FileChooserNative::create(context.text("select_files"), Gtk::FileChooser::Action::OPEN);
    if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) {
        fileChooser->set_transient_for(*window);
    }
    fileChooser->set_modal(true);
    fileChooser->set_select_multiple(true);
    // Fixed filter names, the same in every interface language.
    fileChooser->add_filter(
        makeFilter("Text & Code Files",
                   {"*.txt", "*.ini", "*.html", "*.htm",  "*.js",  "*.xml", "*.csproj", "*.sln",  "*.xaml",
                    "*.cs",  "*.py",  "*.h",    "*.cpp",  "*.c",   "*.rc",  "*.rc.in",  "*.h.in", "*.json",
                    "*.md",  "*.css", "*.ts",   "*.java", "*.php", "*.rb",  "*.go",     "*.rs",   "*.swift"}));
    fileChooser->add_filter(makeFilter("All files", {"*"}));
    fileChooser->signal_response().connect(sigc::mem_fun(*this, &AttachedFilesStrip::whenFileChooserResponse));
    fileChooser->show();
}

void AttachedFilesStrip::whenFileChooserResponse(int response) {
    // The chooser stays referenced until its answer is in.
    const Glib::RefPtr<Gtk::FileChooserNative> chooser = std::move(fileChooser);
    if (!chooser) {
        return;
    }
    chooser->hide();
    if (response != Gtk::ResponseType::ACCEPT) {
        return;
    }
    // Through the C list: its items are private GFile types that the generic C++ wrapping cannot name.
    std::vector<std::string> paths;
    const auto files = chooser->get_files();
    for (guint i = 0; files && i < files->get_n_items(); ++i) {
        g_autoptr(GFile) file = static_cast<GFile*>(g_list_model_get_item(files->gobj(), i));
        g_autofree gchar* path = file != nullptr ? g_file_get_path(file) : nullptr;
        // A location without a local path (a remote share, say) cannot be read later.
        if (path != nullptr) {
            paths.emplace_back(path);
        }
    }
    attachFiles(paths);
}

void AttachedFilesStrip::closeFileChooser() {
    if (fileChooser) {
        fileChooser->hide();
        fileChooser.reset();
    }
}

void AttachedFilesStrip::attachFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return;
    }
    selectedFiles = buildSelectedFileInfos(mergeSelectedPaths(selectedFiles, paths));
    updateSelectedFilesPanel();
    signalFilesChanged.emit();
}

void AttachedFilesStrip::clearFiles() {
    selectedFiles.clear();
    updateSelectedFilesPanel();
}

void AttachedFilesStrip::applyFileReadReports(const std::vector<FileReadReport>& reports) {
    for (const FileReadReport& report : reports) {
        if (report.problem.empty() && !report.textRepaired) {
            attachmentProblems.erase(report.fullPath);
        } else {
            attachmentProblems[report.fullPath] = report;
        }
    }
    updateSelectedFilesPanel();
}

void AttachedFilesStrip::updateSelectedFilesPanel() {
    while (Gtk::Widget* chip = boxSelectedFiles.get_first_child()) {
        boxSelectedFiles.remove(*chip);
    }
    for (const SelectedFileInfo& file : selectedFiles) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
        row->set_margin(2);
        // File names need not be UTF-8; labels must be.
        auto* name = Gtk::make_managed<Gtk::Label>(makeValidUtf8(file.displayName));
        name->set_margin_start(4);
        std::string tooltip = makeValidUtf8(file.fullPath);
        if (const auto problem = attachmentProblems.find(file.fullPath); problem != attachmentProblems.end()) {
            // The last request could not send this file, or not all of it as it is; say so where the file is shown.
            name->add_css_class("error");
            const std::string& reason = problem->second.problem;
            tooltip.append("\n").append(reason.empty() ? context.text("attachment_text_repaired")
                                                       : makeValidUtf8(reason));
        }
        name->set_tooltip_text(tooltip);
        auto* remove = Gtk::make_managed<Gtk::Button>("x");
        remove->set_valign(Gtk::Align::CENTER);
        remove->set_halign(Gtk::Align::CENTER);
        remove->add_css_class("flat");
        // "x" says nothing to a screen reader; the name says which file goes.
        remove->set_tooltip_text(context.text("remove"));
        const std::string removeName = context.text("remove") + " " + makeValidUtf8(file.displayName);
        setAccessibleLabel(*remove, removeName);
        remove->signal_clicked().connect(
            sigc::bind(sigc::mem_fun(*this, &AttachedFilesStrip::removeSelectedFile), file));
        row->append(*name);
        row->append(*remove);
        auto* frame = Gtk::make_managed<Gtk::Frame>();
        frame->set_child(*row);
        boxSelectedFiles.append(*frame);
    }
    const bool anyFile = !selectedFiles.empty();
    set_visible(anyFile);
    labelSelectedFilesCount.set_text(countText());
    labelSelectedFilesCount.set_visible(anyFile);
}

void AttachedFilesStrip::removeSelectedFile(SelectedFileInfo file) {
    // By value: the chip whose button runs this is destroyed on the way.
    std::erase_if(selectedFiles, [&file](const SelectedFileInfo& entry) { return entry.fullPath == file.fullPath; });
    updateSelectedFilesPanel();
    signalFilesChanged.emit();
}

std::string AttachedFilesStrip::countText() const {
    return context.text("selected_files_count") + std::to_string(selectedFiles.size());
}

void AttachedFilesStrip::applyInterfaceTexts() {
    buttonSelectFiles.set_label(context.text("select_files"));
    labelSelectedFilesCount.set_text(countText());
}
