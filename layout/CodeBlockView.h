#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <string>

class AppTexts;
typedef struct _GtkSourceBuffer GtkSourceBuffer;

// One code block of an answer: a header with the language and a Copy button over a read-only GtkSourceView that
// highlights the code by the fence's language. Long lines scroll sideways inside the block; a long block scrolls
// inside it too, so it never widens or stretches the view it sits in.
class CodeBlockView : public Gtk::Box {
public:
    CodeBlockView(const std::string& language, int number);
    ~CodeBlockView() override;

    // The code grows at its end while an answer streams in; anything else replaces it.
    void setCode(const std::string& code);
    const std::string& code() const { return shownCode; }

    void setTexts(const AppTexts& texts, int languagePosition);
    void setDark(bool dark);
    Gtk::Button& copyButton() { return buttonCopy; }

private:
    // The text view beside the block measures the block once, when its line is laid out, and a source view's
    // own height is only known once it has laid out all its lines: the height comes from the line count instead.
    void fitHeight();

    void whenButtonCopyClicked();

    std::string language;
    int number;
    std::string shownCode;
    GtkSourceBuffer* sourceBuffer = nullptr;

    Gtk::Box header{Gtk::Orientation::HORIZONTAL};
    Gtk::Label labelLanguage;
    Gtk::Button buttonCopy;
    Gtk::ScrolledWindow scroller;
};
