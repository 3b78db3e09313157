/*
 * Shows one block of code with a header and a copy button, and puts off the costly source view
 * until the block is first drawn or its button is asked for. Until then a placeholder of the
 * expected height holds the room, so the text around it moves little when the real widgets come.
 * Code, texts and colour scheme may be set at any time: they are stored, and building applies what
 * was stored. Line and header heights are shared by all blocks, so what one block measures
 * improves the estimates for the next.
 */
#include "layout/CodeBlockView.h"

#include "layout/AccessibleNames.h"
#include "text/AppTexts.h"
#include "text/Placeholders.h"

#include <gdkmm/clipboard.h>
#include <glibmm/main.h>
#include <glibmm/ustring.h>
#include <gtksourceview/gtksource.h>

#include <algorithm>
#include <cctype>

namespace {

// What answers write after the fence, mapped to GtkSourceView's language ids where the two differ and a file name
// would not find it.
GtkSourceLanguage* languageFor(std::string name) {
    // Taken as unsigned char, because tolower is undefined for negative values, which bytes of
    // non-ASCII text can be.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.empty()) {
        return nullptr;
    }
    static constexpr std::pair<const char*, const char*> aliases[] = {
        {"js", "js"},          {"javascript", "js"}, {"ts", "typescript"},
        {"shell", "sh"},       {"bash", "sh"},       {"zsh", "sh"},
        {"console", "sh"},     {"c++", "cpp"},       {"py", "python3"},
        {"python", "python3"}, {"rb", "ruby"},       {"rs", "rust"},
        {"yml", "yaml"},       {"md", "markdown"},   {"cs", "c-sharp"},
        {"csharp", "c-sharp"}, {"golang", "go"},     {"kt", "kotlin"},
        {"html", "html"},      {"patch", "diff"},    {"dockerfile", "docker"},
        {"make", "makefile"},  {"objc", "objc"},     {"tex", "latex"},
        {"ps1", "powershell"},
    };
    for (const auto& [alias, id] : aliases) {
        if (name == alias) {
            name = id;
            break;
        }
    }
    GtkSourceLanguageManager* manager = gtk_source_language_manager_get_default();
    if (GtkSourceLanguage* found = gtk_source_language_manager_get_language(manager, name.c_str())) {
        return found;
    }
    // A fence word that is no language id is often a file extension: "hpp" is looked up as
    // "code.hpp".
    const std::string fileName = "code." + name;
    return gtk_source_language_manager_guess_language(manager, fileName.c_str(), nullptr);
}

} // namespace

namespace {

// Heights measured once: a code line in the monospace font, and the header once a block has been made.
int codeLineHeight = 0;
// Tells a line height measured in a real source view from an earlier one taken from an unbuilt
// block.
bool lineMeasured = false;
// A starting guess, replaced by build() with the measured header.
int headerHeight = 34;

} // namespace

CodeBlockView::CodeBlockView(const std::string& language, int number)
    : Gtk::Box(Gtk::Orientation::VERTICAL), language(language), number(number) {
    add_css_class("card");
    set_overflow(Gtk::Overflow::HIDDEN);
    append(placeholder);
}

CodeBlockView::~CodeBlockView() {
    // This is the reference that gtk_source_buffer_new gave; the source view holds its own.
    if (sourceBuffer != nullptr) {
        g_object_unref(sourceBuffer);
    }
}

void CodeBlockView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    // Drawn: it is in sight. Widgets are not made while a frame is drawn, so in the turn after it.
    if (!built && !buildPending) {
        // Several frames may be drawn before the idle turn comes; the flag keeps them from
        // ordering more than one build. Tracking drops the order if the block goes first.
        buildPending = true;
        Glib::signal_idle().connect_once(sigc::track_obj([this] { build(); }, *this));
    }
    Gtk::Box::snapshot_vfunc(snapshot);
}

void CodeBlockView::build() {
    buildPending = false;
    // copyButton() may have built the block while the idle build was still waiting.
    if (built) {
        return;
    }
    // Set before the calls below, since setTexts, setDark and fitHeight do their work on the real
    // widgets only when this is true.
    built = true;
    header.set_spacing(6);
    header.set_margin(4);
    labelLanguage.set_text(language);
    labelLanguage.set_hexpand(true);
    labelLanguage.set_xalign(0);
    labelLanguage.set_ellipsize(Pango::EllipsizeMode::END);
    labelLanguage.add_css_class("dim-label");
    buttonCopy.add_css_class("flat");
    buttonCopy.signal_clicked().connect(sigc::mem_fun(*this, &CodeBlockView::whenButtonCopyClicked));
    header.append(labelLanguage);
    header.append(buttonCopy);

    sourceBuffer = gtk_source_buffer_new(nullptr);
    GtkWidget* sourceView = gtk_source_view_new_with_buffer(sourceBuffer);
    GtkTextView* textView = GTK_TEXT_VIEW(sourceView);
    gtk_text_view_set_monospace(textView, TRUE);
    gtk_text_view_set_editable(textView, FALSE);
    gtk_text_view_set_cursor_visible(textView, FALSE);
    gtk_text_view_set_wrap_mode(textView, GTK_WRAP_NONE);
    gtk_text_view_set_left_margin(textView, 8);
    gtk_text_view_set_right_margin(textView, 8);
    gtk_text_view_set_top_margin(textView, 6);
    gtk_text_view_set_bottom_margin(textView, 6);
    // Sideways for long lines; downwards only past a screenful, so a short block shows whole.
    scroller.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
    scroller.set_propagate_natural_height(true);
    // The same limit as in codeHeight: GTK does not allow a minimum content height above the
    // maximum, so change both together.
    scroller.set_max_content_height(480);
    scroller.set_child(*Glib::wrap(sourceView));

    remove(placeholder);
    append(header);
    append(scroller);
    // Code that came before the build was only stored, so the whole of it goes in now.
    gtk_text_buffer_set_text(GTK_TEXT_BUFFER(sourceBuffer), shownCode.data(), static_cast<int>(shownCode.size()));
    if (texts != nullptr) {
        setTexts(*texts, languagePosition);
    }
    setDark(dark);
    int natural = 0;
    int minimum = 0;
    int baseline = 0;
    header.measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, baseline, baseline);
    // Later placeholders use this height instead of the guess.
    if (natural > 0) {
        headerHeight = natural + 8;
    }
    fitHeight();
    // Sent after the height is set, so listeners find the block complete except for its
    // highlighting.
    signalBuilt.emit();
    // Finding a language (the first time, reading its definition) and giving it to a buffer cost up to 15 ms
    // each: each in a turn of its own, after the block already shows its code.
    if (!language.empty()) {
        Glib::signal_idle().connect_once(sigc::track_obj(
            [this] {
                GtkSourceLanguage* found = languageFor(language);
                if (found != nullptr) {
                    Glib::signal_idle().connect_once(
                        sigc::track_obj([this, found] { gtk_source_buffer_set_language(sourceBuffer, found); }, *this));
                }
            },
            *this));
    }
}

Gtk::Button& CodeBlockView::copyButton() {
    // The button gets its label and handler only in build(), so a caller must not receive it
    // earlier.
    build();
    return buttonCopy;
}

void CodeBlockView::setCode(const std::string& code) {
    if (built) {
        GtkTextBuffer* buffer = GTK_TEXT_BUFFER(sourceBuffer);
        // An answer that is still arriving mostly grows at its end. If the new code begins with
        // the old, only the rest is inserted: from "ab" to "abc" just "c", which leaves the
        // existing text and a selection in it alone. Anything else replaces the whole text.
        if (code.size() >= shownCode.size() && code.compare(0, shownCode.size(), shownCode) == 0) {
            GtkTextIter end;
            gtk_text_buffer_get_end_iter(buffer, &end);
            gtk_text_buffer_insert(buffer, &end, code.data() + shownCode.size(),
                                   static_cast<int>(code.size() - shownCode.size()));
        } else {
            gtk_text_buffer_set_text(buffer, code.data(), static_cast<int>(code.size()));
        }
    }
    shownCode = code;
    fitHeight();
}

namespace {

int codeHeight(const std::string& code) {
    constexpr int margins = 12;
    constexpr int mostHeight = 480;
    constexpr int guessedLineHeight = 18;
    // Lines are newlines plus one, so empty code still has the height of one line and a trailing
    // newline adds one.
    const auto lines = 1 + std::count(code.begin(), code.end(), '\n');
    // Room for the sideways scroll bar too, so a long last line is not hidden under it.
    const int line = codeLineHeight > 0 ? codeLineHeight : guessedLineHeight;
    // At the guessed 18 pixels, three lines need 3 * 18 + 12 + 8 = 74; thirty would need 560 and
    // are held at 480.
    return static_cast<int>(std::min<long>(mostHeight, lines * line + margins + 8));
}

} // namespace

int CodeBlockView::expectedHeight(const std::string& code) {
    // Rests only on the shared heights, not on this block's code: before anything is measured,
    // empty code gives 34 + 38 = 72.
    return headerHeight + codeHeight(code);
}

void CodeBlockView::fitHeight() {
    // Measures at most twice in the process: once for an estimate from an unbuilt block, and once
    // more when the first block is built.
    if (codeLineHeight == 0 || (built && !lineMeasured)) {
        // Measured in the source view once one is made (its font is the one drawn), until then estimated.
        Gtk::Widget& measured = built ? *scroller.get_child() : static_cast<Gtk::Widget&>(*this);
        lineMeasured = built;
        auto layout = measured.create_pango_layout("X");
        Pango::FontDescription font = measured.get_pango_context()->get_font_description();
        font.set_family("monospace");
        layout->set_font_description(font);
        int width = 0;
        layout->get_pixel_size(width, codeLineHeight);
        // Zero stands for "not measured yet", so a measured height must never be zero.
        codeLineHeight = std::max(codeLineHeight, 1);
    }
    const int height = codeHeight(shownCode);
    // The same height goes to the scroller or, with the header's added, to the placeholder, so the
    // swap in build() changes the size little.
    if (built) {
        scroller.set_min_content_height(height);
    } else {
        placeholder.set_size_request(-1, headerHeight + height);
    }
}

void CodeBlockView::setTexts(const AppTexts& appTexts, int position) {
    // Only the address is kept and build() reads through it later, so the texts must live at least
    // as long as the block.
    texts = &appTexts;
    languagePosition = position;
    if (!built) {
        return;
    }
    buttonCopy.set_label(appTexts.getText(languagePosition, "code_block_copy"));
    const std::string name = language.empty()
                                 ? fillPlaceholders(appTexts.getText(languagePosition, "code_block_copy_name_plain"),
                                                    {std::to_string(number)})
                                 : fillPlaceholders(appTexts.getText(languagePosition, "code_block_copy_name"),
                                                    {std::to_string(number), language});
    // Several blocks show the same button label; the number and the language tell them apart for
    // screen readers.
    setAccessibleLabel(buttonCopy, name);
    if (language.empty()) {
        labelLanguage.set_text(appTexts.getText(languagePosition, "code_block_no_language"));
    }
}

void CodeBlockView::setDark(bool on) {
    dark = on;
    if (!built) {
        return;
    }
    GtkSourceStyleSchemeManager* schemes = gtk_source_style_scheme_manager_get_default();
    GtkSourceStyleScheme* scheme =
        gtk_source_style_scheme_manager_get_scheme(schemes, dark ? "Adwaita-dark" : "Adwaita");
    // Falls back to the classic schemes where the Adwaita ones are not installed; with neither,
    // the buffer keeps the scheme it has.
    if (scheme == nullptr) {
        scheme = gtk_source_style_scheme_manager_get_scheme(schemes, dark ? "classic-dark" : "classic");
    }
    if (scheme != nullptr) {
        gtk_source_buffer_set_style_scheme(sourceBuffer, scheme);
    }
}

void CodeBlockView::whenButtonCopyClicked() {
    // Taken from the stored code, so the whole block is copied whatever is selected in the view.
    get_clipboard()->set_text(Glib::ustring(shownCode));
}
