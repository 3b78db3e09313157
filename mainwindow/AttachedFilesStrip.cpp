#include "mainwindow/AttachedFilesStrip.h"

#include "config/WorkerThread.h"
#include "layout/AccessibleNames.h"
#include "mainwindow/AttachmentKinds.h"
#include "mainwindow/ChatTexts.h"
#include "mainwindow/PastedPictures.h"
#include "mainwindow/RoleLayout.h"
#include "mainwindow/SelectedFileNames.h"
#include "text/Placeholders.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <gdkmm/clipboard.h>
#include <gio/gio.h>
#include <giomm/listmodel.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/frame.h>
#include <gtkmm/picture.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <memory>

namespace {

// The edge a thumbnail is decoded to: sharp on a screen that doubles pixels, and small however large the picture.
constexpr int thumbnailEdge = 64;
constexpr int thumbnailShown = 32;

const std::initializer_list<const char*> textAndCodePatterns = {
    "*.txt", "*.ini", "*.html", "*.htm",  "*.js",  "*.xml", "*.csproj", "*.sln",  "*.xaml",
    "*.cs",  "*.py",  "*.h",    "*.cpp",  "*.c",   "*.rc",  "*.rc.in",  "*.h.in", "*.json",
    "*.md",  "*.css", "*.ts",   "*.java", "*.php", "*.rb",  "*.go",     "*.rs",   "*.swift"};
const std::initializer_list<const char*> pictureTypes = {"image/png", "image/jpeg", "image/webp", "image/gif"};

Glib::RefPtr<Gtk::FileFilter> makeFilter(const char* name, std::initializer_list<const char*> patterns,
                                         std::initializer_list<const char*> mimeTypes = {}) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(name);
    for (const char* pattern : patterns) {
        filter->add_pattern(pattern);
    }
    for (const char* type : mimeTypes) {
        filter->add_mime_type(type);
    }
    return filter;
}

bool isInFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Pasted pictures go by their file names: the folder they are kept in means nothing to the user, and sharing it
// would lengthen the other files' names.
std::vector<SelectedFileInfo> nameFiles(const std::vector<std::string>& paths) {
    const std::string pasted = pastedPicturesFolder();
    std::vector<std::string> chosen;
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(chosen),
                 [&pasted](const std::string& path) { return !isInFolder(path, pasted); });
    const std::vector<SelectedFileInfo> named = buildSelectedFileInfos(chosen);
    std::vector<SelectedFileInfo> files;
    auto next = named.begin();
    for (const std::string& path : paths) {
        if (isInFolder(path, pasted)) {
            files.push_back({path, makeValidUtf8(Glib::path_get_basename(path))});
        } else if (next != named.end()) {
            files.push_back(*next++);
        }
    }
    return files;
}

void addChipStyle() {
    static bool added = false;
    auto display = Gdk::Display::get_default();
    if (added || !display) {
        return;
    }
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data("frame.attachment-refused { border-color: #c01c28; background-color: "
                             "rgba(192, 28, 40, 0.12); }");
    Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    added = true;
}

} // namespace

AttachedFilesStrip::AttachedFilesStrip(WindowAreaContext& context, WorkerChannel& channel)
    : context(context), channel(channel) {
    addChipStyle();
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
    // Fixed filter names, the same in every interface language. The programmer looks for code first, the image
    // role for a picture to start from, the others for what the services read.
    if (context.currentRole == AiRole::Programmer) {
        fileChooser->add_filter(makeFilter("Text & Code Files", textAndCodePatterns));
    } else if (context.currentRole == AiRole::ImageGeneration) {
        fileChooser->add_filter(makeFilter("Pictures", {}, pictureTypes));
    } else {
        auto filter = makeFilter("Pictures, PDFs & Text Files", textAndCodePatterns, pictureTypes);
        filter->add_mime_type("application/pdf");
        filter->add_mime_type("text/plain");
        fileChooser->add_filter(filter);
    }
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

void AttachedFilesStrip::acceptDropsOn(Gtk::Widget& area) {
    dropTarget = Gtk::DropTarget::create(GDK_TYPE_FILE_LIST, Gdk::DragAction::COPY);
    // Before the text views, which would take a list of files for text; a role without files leaves it to them.
    dropTarget->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    dropTarget->signal_accept().connect(
        [this](const Glib::RefPtr<Gdk::Drop>& drop) {
            return takesFiles() && drop->get_formats()->contain_gtype(GDK_TYPE_FILE_LIST) &&
                   (drop->get_actions() & Gdk::DragAction::COPY) == Gdk::DragAction::COPY;
        },
        false);
    dropTarget->signal_drop().connect(sigc::mem_fun(*this, &AttachedFilesStrip::whenFilesDropped), false);
    area.add_controller(dropTarget);
}

bool AttachedFilesStrip::whenFilesDropped(const Glib::ValueBase& value, double, double) {
    if (!takesFiles() || !G_VALUE_HOLDS(value.gobj(), GDK_TYPE_FILE_LIST)) {
        return false;
    }
    auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value.gobj()));
    std::vector<std::string> paths;
    GSList* files = list != nullptr ? gdk_file_list_get_files(list) : nullptr;
    for (GSList* item = files; item != nullptr; item = item->next) {
        g_autofree gchar* path = g_file_get_path(static_cast<GFile*>(item->data));
        // A location without a local path (a remote share, say) cannot be read later.
        if (path != nullptr) {
            paths.emplace_back(path);
        }
    }
    g_slist_free(files);
    attachFiles(paths);
    return !paths.empty();
}

void AttachedFilesStrip::acceptPastedPicturesIn(Gtk::TextView& view) {
    // gtkmm does not wrap the key binding signal. The view goes before the strip: both are the form's.
    const auto paste = +[](GtkTextView* pasteInto, gpointer strip) {
        static_cast<AttachedFilesStrip*>(strip)->whenPasteClipboard(*Glib::wrap(pasteInto));
    };
    g_signal_connect(view.gobj(), "paste-clipboard", G_CALLBACK(paste), this);
}

bool AttachedFilesStrip::whenPasteClipboard(Gtk::TextView& view) {
    auto clipboard = view.get_clipboard();
    // Another program's clipboard names MIME types only; what they can be read as says picture or text.
    GdkContentFormats* formats = gdk_content_formats_union_deserialize_gtypes(
        gdk_content_formats_ref(gdk_clipboard_get_formats(clipboard->gobj())));
    const bool text = gdk_content_formats_contain_gtype(formats, G_TYPE_STRING);
    const bool picture = gdk_content_formats_contain_gtype(formats, GDK_TYPE_TEXTURE);
    gdk_content_formats_unref(formats);
    // Text wins: office programs put a picture of copied text beside the text itself.
    if (!takesFiles() || text || !picture) {
        return false;
    }
    g_signal_stop_emission_by_name(view.gobj(), "paste-clipboard");
    clipboard->read_texture_async(sigc::track_obj(
        [this, clipboard](Glib::RefPtr<Gio::AsyncResult>& result) {
            try {
                if (const auto texture = clipboard->read_texture_finish(result)) {
                    savePastedPicture(texture);
                }
            } catch (const Glib::Error& error) {
                signalNotice.emit(fillPlaceholders(context.text("picture_not_pasted"), {error.what()}));
            }
        },
        *this));
    return true;
}

void AttachedFilesStrip::savePastedPicture(const Glib::RefPtr<Gdk::Texture>& texture) {
    const auto failed = [this](const std::string& reason) {
        signalNotice.emit(fillPlaceholders(context.text("picture_not_pasted"), {makeValidUtf8(reason)}));
    };
    const std::shared_ptr<GdkTexture> shared(texture->gobj_copy(), g_object_unref);
    std::shared_ptr<GBytes> png;
    // A texture in memory is encoded on the worker; one held elsewhere (by the GPU) must be read here.
    if (!GDK_IS_MEMORY_TEXTURE(shared.get())) {
        png.reset(gdk_texture_save_to_png_bytes(shared.get()), g_bytes_unref);
    }
    const WorkerChannel::Sender sender = channel.sender();
    startWorkerThread(
        [this, sender, shared, png, failed, folder = pastedPicturesFolder()]() {
            std::string path;
            std::string reason;
            try {
                std::shared_ptr<GBytes> encoded = png;
                if (!encoded) {
                    encoded.reset(gdk_texture_save_to_png_bytes(shared.get()), g_bytes_unref);
                }
                path = writePastedPicture(folder, encoded.get());
            } catch (const std::exception& error) {
                reason = error.what();
            }
            sender.post([this, path, reason, failed]() {
                if (path.empty()) {
                    failed(reason);
                } else {
                    attachFiles({path});
                }
            });
        },
        [failed](const std::system_error& error) { failed(error.what()); });
}

bool AttachedFilesStrip::takesFiles() const {
    return roleHasElement(context.currentRole, FormElement::ButtonSelectFiles);
}

void AttachedFilesStrip::attachFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return;
    }
    selectedFiles = nameFiles(mergeSelectedPaths(selectedFiles, paths));
    updateSelectedFilesPanel();
    signalFilesChanged.emit();
}

std::vector<ExchangeAttachment> AttachedFilesStrip::exchangeAttachments() const {
    std::vector<ExchangeAttachment> attachments;
    for (const SelectedFileInfo& file : selectedFiles) {
        attachments.push_back({kindOf(file), file.displayName});
    }
    return attachments;
}

ExchangeAttachment::Kind AttachedFilesStrip::kindOf(const SelectedFileInfo& file) const {
    const auto found = previews.find(file.fullPath);
    return found != previews.end() ? found->second.kind : attachmentKindOfName(file.fullPath);
}

void AttachedFilesStrip::loadPreviews() {
    std::vector<std::string> wanted;
    for (const SelectedFileInfo& file : selectedFiles) {
        if (!previews.contains(file.fullPath) && previewsLoading.insert(file.fullPath).second) {
            wanted.push_back(file.fullPath);
        }
    }
    if (wanted.empty()) {
        return;
    }
    using Decoded = std::pair<ExchangeAttachment::Kind, std::shared_ptr<GdkPixbuf>>;
    const WorkerChannel::Sender sender = channel.sender();
    startWorkerThread(
        [this, sender, wanted]() {
            std::vector<Decoded> decoded;
            for (const std::string& path : wanted) {
                const ExchangeAttachment::Kind kind = attachmentKindOfFile(path);
                std::shared_ptr<GdkPixbuf> pixbuf;
                if (kind == ExchangeAttachment::Kind::Picture) {
                    // Scaled while it is decoded where the format allows; never the whole picture on the loop.
                    pixbuf.reset(
                        gdk_pixbuf_new_from_file_at_scale(path.c_str(), thumbnailEdge, thumbnailEdge, TRUE, nullptr),
                        [](GdkPixbuf* decodedPixbuf) {
                            if (decodedPixbuf != nullptr) {
                                g_object_unref(decodedPixbuf);
                            }
                        });
                }
                decoded.emplace_back(kind, std::move(pixbuf));
            }
            sender.post([this, wanted, decoded]() {
                for (std::size_t i = 0; i < wanted.size(); ++i) {
                    previewsLoading.erase(wanted[i]);
                    Preview& preview = previews[wanted[i]];
                    preview.kind = decoded[i].first;
                    if (decoded[i].second) {
                        preview.thumbnail = Gdk::Texture::create_for_pixbuf(Glib::wrap(decoded[i].second.get(), true));
                    }
                }
                updateSelectedFilesPanel();
            });
        },
        [this, wanted](const std::system_error&) {
            // No thumbnails then; the names say which files they are.
            for (const std::string& path : wanted) {
                previewsLoading.erase(path);
                previews[path] = {attachmentKindOfName(path), {}};
            }
        });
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
    loadPreviews();
    while (Gtk::Widget* chip = boxSelectedFiles.get_first_child()) {
        boxSelectedFiles.remove(*chip);
    }
    for (const SelectedFileInfo& file : selectedFiles) {
        boxSelectedFiles.append(*makeChip(file));
    }
    const bool anyFile = !selectedFiles.empty();
    set_visible(anyFile);
    labelSelectedFilesCount.set_text(countText());
    labelSelectedFilesCount.set_visible(anyFile);
}

Gtk::Widget* AttachedFilesStrip::makeChip(const SelectedFileInfo& file) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    row->set_margin(2);
    // File names need not be UTF-8; labels must be.
    const std::string displayName = makeValidUtf8(file.displayName);
    const auto preview = previews.find(file.fullPath);
    const bool picture = kindOf(file) == ExchangeAttachment::Kind::Picture;
    if (preview != previews.end() && preview->second.thumbnail) {
        auto* thumbnail = Gtk::make_managed<Gtk::Picture>(preview->second.thumbnail);
        thumbnail->set_can_shrink(true);
        thumbnail->set_keep_aspect_ratio(true);
        thumbnail->set_size_request(thumbnailShown, thumbnailShown);
        thumbnail->set_alternative_text(displayName);
        row->append(*thumbnail);
    }
    auto* name = Gtk::make_managed<Gtk::Label>(displayName);
    name->set_margin_start(4);
    std::string tooltip = makeValidUtf8(file.fullPath);
    auto* frame = Gtk::make_managed<Gtk::Frame>();
    if (const auto problem = attachmentProblems.find(file.fullPath); problem != attachmentProblems.end()) {
        // The last request could not send this file, or not all of it as it is; say so where the file is shown.
        name->add_css_class("error");
        // A refusal the interface can word is said in its language.
        const std::string reason =
            problem->second.problemKey.empty() ? problem->second.problem : context.text(problem->second.problemKey);
        tooltip.append("\n").append(reason.empty() ? context.text("attachment_text_repaired") : makeValidUtf8(reason));
        if (!reason.empty()) {
            // Refused: the chip turns red and tells why, also to a screen reader.
            frame->add_css_class("attachment-refused");
            frame->set_tooltip_text(makeValidUtf8(reason));
            gtk_accessible_update_property(GTK_ACCESSIBLE(frame->gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                           makeValidUtf8(reason).c_str(), -1);
        }
    }
    name->set_tooltip_text(tooltip);
    auto* remove = Gtk::make_managed<Gtk::Button>("x");
    remove->set_valign(Gtk::Align::CENTER);
    remove->set_halign(Gtk::Align::CENTER);
    remove->add_css_class("flat");
    // "x" says nothing to a screen reader; the name says which file goes.
    remove->set_tooltip_text(context.text("remove"));
    setAccessibleLabel(*remove, context.text(picture ? "remove_picture" : "remove") + " " + displayName);
    remove->signal_clicked().connect(sigc::bind(sigc::mem_fun(*this, &AttachedFilesStrip::removeSelectedFile), file));
    row->append(*name);
    row->append(*remove);
    frame->set_child(*row);
    return frame;
}

void AttachedFilesStrip::removeSelectedFile(SelectedFileInfo file) {
    // By value: the chip whose button runs this is destroyed on the way.
    std::erase_if(selectedFiles, [&file](const SelectedFileInfo& entry) { return entry.fullPath == file.fullPath; });
    previews.erase(file.fullPath);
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
