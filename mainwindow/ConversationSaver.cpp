/*
 * Carries a conversation from the file chooser to a file on disk. save opens the chooser; its
 * answer reaches whenFileChooserResponse, which passes path and filter to saveChosen, and that
 * settles format and name before saveTo writes. A name found taken while writing leads to
 * askToReplace, whose yes calls saveTo again with replacement agreed. The chooser, its parent and
 * a copy of the conversation wait in members in between, because the answer arrives after the
 * opening call has returned.
 */
#include "mainwindow/ConversationSaver.h"

#include "config/NewFileWriter.h"
#include "text/Placeholders.h"

#include <giomm/file.h>
#include <glib.h>
#include <glibmm/datetime.h>
#include <gtkmm/filefilter.h>

#include <cerrno>
#include <stdexcept>

namespace {

using Format = ConversationExport::Format;

// NameTaken is kept apart from Failed because it leads to a question instead of an error message.
enum class WriteOutcome { Written, NameTaken, Failed };

std::string systemReason(int error) {
    // A step that failed without saying why: say something true rather than nothing.
    return g_strerror(error != 0 ? error : EIO);
}

// Writes the content under the path, complete or not at all. Without `replace`, a taken name is left alone.
WriteOutcome writeFile(const std::string& path, const std::string& content, bool replace, std::string& reason) {
    NewFileWriter writer;
    // errno keeps values from earlier calls, so it is cleared before each step; a 0 left after a
    // failure becomes the text of EIO in systemReason.
    errno = 0;
    if (!writer.open(path) || !writer.write(content.data(), content.size())) {
        reason = systemReason(errno);
        return WriteOutcome::Failed;
    }
    errno = 0;
    if (replace) {
        if (writer.commitReplacing()) {
            return WriteOutcome::Written;
        }
        reason = systemReason(errno);
        return WriteOutcome::Failed;
    }
    bool taken = false;
    // The callback offers no other name: it sets taken and throws. The code after it relies on
    // commit then returning an empty path, and the flag tells a taken name from other failures.
    const std::string written = writer.commit([&taken]() -> std::string {
        taken = true;
        throw std::runtime_error("name taken");
    });
    if (!written.empty()) {
        return WriteOutcome::Written;
    }
    reason = systemReason(taken ? 0 : errno);
    return taken ? WriteOutcome::NameTaken : WriteOutcome::Failed;
}

// Only A to Z change, whatever the locale, so the bytes of UTF-8 names stay intact.
std::string lowercaseAscii(std::string text) {
    for (char& c : text) {
        c = g_ascii_tolower(c);
    }
    return text;
}

// The extension of the file name, lower case, with its dot; "" when the name has none.
std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A dot that starts the name marks a hidden file, not an extension: "/tmp/.md" gives "",
    // "/tmp/a.MD" gives ".md". A dot in a folder name lies before nameStart and does not count
    // either.
    if (dot == std::string::npos || dot <= nameStart) {
        return {};
    }
    return lowercaseAscii(path.substr(dot));
}

// Expects the extension as extensionOf returns it, in lower case with its dot. An empty result
// makes saveChosen fall back to Markdown and pathForFormat append an extension.
std::optional<Format> formatOfExtension(const std::string& extension) {
    if (extension == ".md" || extension == ".markdown") {
        return Format::Markdown;
    }
    if (extension == ".txt") {
        return Format::PlainText;
    }
    return std::nullopt;
}

// The path with the extension of the format: the other format's extension is replaced, any other one kept.
std::string pathForFormat(const std::string& path, Format format) {
    const std::string extension = extensionOf(path);
    const std::optional<Format> named = formatOfExtension(extension);
    // An empty optional equals no format, so only a name that already fits returns here;
    // "notes.markdown" keeps its longer extension.
    if (named == format) {
        return path;
    }
    // For plain text "notes.md" becomes "notes.txt"; for Markdown "v1.2" becomes "v1.2.md",
    // because ".2" names no format.
    const std::string base = named ? path.substr(0, path.size() - extension.size()) : path;
    return base + (format == Format::Markdown ? ".md" : ".txt");
}

// File names need not be UTF-8, so this converted form is for showing only and must not be used to
// open the file.
std::string displayName(const std::string& path) {
    g_autofree gchar* name = g_filename_display_name(path.c_str());
    return name;
}

std::string displayBaseName(const std::string& path) {
    g_autofree gchar* name = g_filename_display_basename(path.c_str());
    return name;
}

Glib::RefPtr<Gtk::FileFilter> makeFilter(const std::string& name, std::initializer_list<const char*> patterns) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(name);
    for (const char* pattern : patterns) {
        filter->add_pattern(pattern);
    }
    return filter;
}

} // namespace

ConversationSaver::ConversationSaver(const AppTexts& texts, int languagePosition)
    : texts(texts), languagePosition(languagePosition) {}

ConversationSaver::~ConversationSaver() {
    if (fileChooser) {
        fileChooser->hide();
    }
}

void ConversationSaver::applyInterfaceTexts(int position) {
    languagePosition = position;
}

std::string ConversationSaver::text(const std::string& key) const {
    return texts.getText(languagePosition, key);
}

void ConversationSaver::save(Gtk::Window& parent, const Conversation& conversation) {
    if (fileChooser) {
        fileChooser->hide();
        fileChooser.reset();
    }
    chooserParent = &parent;
    chosenConversation = conversation;
    fileChooser = Gtk::FileChooserNative::create(text("save_conversation"), parent, Gtk::FileChooser::Action::SAVE,
                                                 text("save"), text("cancel"));
    fileChooser->set_modal(true);
    // The filters stay in members so that the response handler can tell which one was picked.
    filterMarkdown = makeFilter(text("save_conversation_markdown"), {"*.md", "*.markdown"});
    filterPlainText = makeFilter(text("save_conversation_plain_text"), {"*.txt"});
    fileChooser->add_filter(filterMarkdown);
    fileChooser->add_filter(filterPlainText);
    fileChooser->set_filter(filterMarkdown);
    // Where the last conversation went, else the user's documents.
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    const std::string start = !lastFolder.empty() ? lastFolder : documents != nullptr ? documents : "";
    // The remembered folder may be gone by now; then no folder is set, and the documents folder is
    // not tried in its place.
    if (!start.empty() && g_file_test(start.c_str(), G_FILE_TEST_IS_DIR)) {
        try {
            fileChooser->set_current_folder(Gio::File::create_for_path(start));
        } catch (const Glib::Error& error) {
            g_debug("the chooser starts elsewhere: %s", error.what());
        }
    }
    const std::string now = Glib::DateTime::create_now_local().format_iso8601();
    fileChooser->set_current_name(ConversationExport::defaultFileName(conversation, Format::Markdown, now));
    fileChooser->signal_response().connect(sigc::mem_fun(*this, &ConversationSaver::whenFileChooserResponse));
    fileChooser->show();
}

void ConversationSaver::whenFileChooserResponse(int response) {
    // The chooser stays referenced until its answer is in.
    const Glib::RefPtr<Gtk::FileChooserNative> chooser = std::move(fileChooser);
    // The move has emptied the member, so a second response ends here, and save can open a new
    // chooser while this answer is still being handled.
    if (!chooser) {
        return;
    }
    chooser->hide();
    const Glib::RefPtr<Gio::File> file = response == Gtk::ResponseType::ACCEPT ? chooser->get_file() : nullptr;
    if (!file || chooserParent == nullptr) {
        return;
    }
    const std::string path = file->get_path();
    if (path.empty()) {
        // A location without a local path (a remote share): the file could not be written in one piece.
        showFailure(*chooserParent, file->get_parse_name(), g_strerror(EOPNOTSUPP));
        return;
    }
    const Glib::RefPtr<Gtk::FileFilter> filter = chooser->get_filter();
    // A copy: a handler of signalSaved may open the chooser again for another conversation.
    const Conversation conversation = chosenConversation;
    // The underlying GTK objects are compared, so it does not matter whether get_filter returns
    // the same C++ wrapper.
    saveChosen(*chooserParent, conversation, path, filter && filter->gobj() == filterPlainText->gobj());
}

void ConversationSaver::saveChosen(Gtk::Window& parent, const Conversation& conversation, const std::string& path,
                                   bool plainTextFilterPicked) {
    // The Markdown filter is where the chooser starts, so only the other one says the user chose.
    const Format format =
        plainTextFilterPicked ? Format::PlainText : formatOfExtension(extensionOf(path)).value_or(Format::Markdown);
    const std::string target = pathForFormat(path, format);
    // GTK's chooser asks before it answers with a name that is taken; a name changed here was not asked about.
    const bool agreed = target == path && g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
    // With the plain text filter "talk.md" becomes "talk.txt": agreed is false even if "talk.md"
    // exists, and a "talk.txt" already there gets its own question.
    saveTo(parent, conversation, target, format, agreed);
}

void ConversationSaver::saveTo(Gtk::Window& parent, const Conversation& conversation, const std::string& path,
                               Format format, bool replaceAgreed) {
    const std::string content =
        ConversationExport::write(conversation, format, [this](const std::string& key) { return text(key); });
    std::string reason;
    switch (writeFile(path, content, replaceAgreed, reason)) {
    case WriteOutcome::Written: {
        g_autofree gchar* folder = g_path_get_dirname(path.c_str());
        // Set before the signal, so a handler that opens the chooser again already starts in this
        // folder.
        lastFolder = folder;
        signalSaved.emit(path);
        return;
    }
    case WriteOutcome::NameTaken:
        askToReplace(parent, conversation, path, format);
        return;
    case WriteOutcome::Failed:
        showFailure(parent, displayName(path), reason);
        return;
    }
}

void ConversationSaver::askToReplace(Gtk::Window& parent, const Conversation& conversation, const std::string& path,
                                     Format format) {
    g_autofree gchar* folder = g_path_get_dirname(path.c_str());
    const std::vector<std::string> names = {displayBaseName(path), displayName(folder)};
    question =
        std::make_unique<QuestionDialog>(parent, fillPlaceholders(text("save_conversation_replace_question"), names),
                                         fillPlaceholders(text("save_conversation_replace_detail"), names),
                                         text("save_conversation_replace"), text("cancel"));
    // The answer comes after this function has returned, so conversation, path and format are
    // captured as copies, while the parent is a reference and must still exist. With replacement
    // agreed writeFile cannot report NameTaken, so a yes does not lead to the same question again.
    question->signalAnswer.connect([this, &parent, conversation, path, format](bool replace) {
        if (replace) {
            saveTo(parent, conversation, path, format, true);
        }
    });
    question->present();
}

void ConversationSaver::showFailure(Gtk::Window& parent, const std::string& shownPath, const std::string& reason) {
    g_warning("a conversation could not be saved: %s", reason.c_str());
    message = std::make_unique<QuestionDialog>(
        parent, fillPlaceholders(text("save_conversation_failed"), {shownPath, reason}), "", "", text("close"));
    message->present();
}
