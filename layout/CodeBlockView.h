#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/snapshot.h>

#include <string>

class AppTexts;
typedef struct _GtkSourceBuffer GtkSourceBuffer;

// One code block of an answer: a header with the language and a Copy button over a read-only GtkSourceView that
// highlights the code by the fence's language. Long lines scroll sideways inside the block; a long block scrolls
// inside it too, so it never widens or stretches the view it sits in.
//
// A source view costs milliseconds to make and lay out, and a long answer has hundreds of blocks: until the block
// is first drawn (scrolled into sight) it is an empty box of the height it will have.
class CodeBlockView : public Gtk::Box {
public:
    CodeBlockView(const std::string& language, int number);
    ~CodeBlockView() override;

    // The code grows at its end while an answer streams in; anything else replaces it.
    void setCode(const std::string& code);
    const std::string& code() const { return shownCode; }

    void setTexts(const AppTexts& texts, int languagePosition);
    void setDark(bool dark);
    // The header's button; asking for it makes the block whole.
    Gtk::Button& copyButton();
    bool isBuilt() const { return built; }
    // Makes the header and the source view now.
    void build();
    // The height a block of this code will have, as well as it is known before one is made.
    static int expectedHeight(const std::string& code);
    // Made whole: its height is now its own.
    sigc::signal<void()> signalBuilt;

private:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    // The text view beside the block measures the block once, when its line is laid out, and a source view's
    // own height is only known once it has laid out all its lines: the height comes from the line count instead.
    void fitHeight();

    void whenButtonCopyClicked();

    std::string language;
    int number;
    std::string shownCode;
    GtkSourceBuffer* sourceBuffer = nullptr;
    bool built = false;
    bool buildPending = false;
    const AppTexts* texts = nullptr;
    int languagePosition = 0;
    bool dark = false;

    Gtk::Box placeholder;
    Gtk::Box header{Gtk::Orientation::HORIZONTAL};
    Gtk::Label labelLanguage;
    Gtk::Button buttonCopy;
    Gtk::ScrolledWindow scroller;
};
