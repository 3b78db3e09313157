#pragma once

#include "layout/FormattedText.h"

#include <gtkmm/gestureclick.h>
#include <gtkmm/textview.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AppTexts;

// A text view whose text is a row of stretches: plain texts (the user's words, headers, notes) and answers, which
// are drawn formatted when formatting is on. The answers' raw Markdown stays the truth; only the view differs.
class AnswerView {
public:
    AnswerView(Gtk::TextView& view, const AppTexts& texts);
    ~AnswerView();
    AnswerView(const AnswerView&) = delete;
    AnswerView& operator=(const AnswerView&) = delete;

    // A new answer at the buffer's end.
    FormattedText& addAnswer();
    // Forgets every answer that starts at or after the character offset (its text is about to go); from 0: all.
    void forgetFrom(int offset);

    // Off draws every answer's raw text; switching redraws them.
    void setFormatted(bool on);
    bool formatted() const { return formatting; }
    void setLanguage(int languagePosition);
    void setLinkOpener(std::function<void(const std::string& url)> opener);

    Gtk::TextView& textView() { return view; }
    // The text between two buffer offsets as the view shows it: a code block's code where the block stands.
    std::string shownText(int from, int to) const;
    std::size_t answerCount() const { return answers.size(); }
    FormattedText& answer(std::size_t index) { return *answers.at(index); }
    // The code blocks of every answer, in order.
    std::size_t codeBlockCount() const;
    CodeBlockView& codeBlock(std::size_t index);

private:
    // Copying a selection gives the text as shown, code blocks included.
    void whenCopy();
    void whenReleased(int presses, double x, double y);
    // Code blocks that came near the sight are made, one a turn, for all answers at once.
    void scheduleSightCheck();
    void showObjectsInSight();
    // The answer that holds the buffer offset, or null.
    FormattedText* answerAt(int offset) const;

    Gtk::TextView& view;
    const AppTexts& texts;
    int languagePosition = 0;
    bool formatting = true;
    std::function<void(const std::string&)> openLink;
    std::vector<std::unique_ptr<FormattedText>> answers;
    gulong copyHandler = 0;
    Glib::RefPtr<Gtk::GestureClick> click;
    sigc::connection verticalWatch;
    sigc::connection verticalChange;
    sigc::connection verticalMove;
    sigc::connection sightCheck;
};
