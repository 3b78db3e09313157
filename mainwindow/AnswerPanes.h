#pragma once

#include "layout/AnswerView.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/RoleSession.h"
#include "mainwindow/TextFeeder.h"

#include <gtkmm/textview.h>

#include <optional>
#include <string>
#include <utility>

// Where the shown role's answers are drawn: its two answer panes (by answer place) and the log. Texts go in
// through one feeder, in order, long ones in slices; the live answer of a role that answers in its log is kept
// at the log's end while it streams and taken out again when the role is left or its answer is in. The panes
// always show what the role's session holds.
class AnswerPanes {
public:
    explicit AnswerPanes(MainForm& form);
    AnswerPanes(const AnswerPanes&) = delete;
    AnswerPanes& operator=(const AnswerPanes&) = delete;

    // The upper and lower pane of an answer place; none for places without panes.
    std::optional<std::pair<Gtk::TextView*, Gtk::TextView*>> panesFor(AnswerPlace place);

    // A role's whole session: its answer panes, its log and the live answer so far.
    void draw(AnswerPlace place, const RoleSession& session);
    // A streamed piece the session just took (the panes of a role that shows the answer as it comes, or the live
    // entry in the log).
    void showPiece(AnswerPlace place, const RoleSession& session, const std::string& output,
                   const std::string& addition);
    // An ended answer: complete, failed, cut off or stopped.
    void showAnswer(AnswerPlace place, const AnswerUpdate& update);
    // An entry of the user's, after a blank line when the log is not empty.
    void appendEntry(const std::string& entry);
    void clearLog();
    // The live entry leaves the log (the role is left, or its answer is in).
    void withdrawLive();

    TextFeeder& feeder() { return textFeeder; }

    // Answers drawn formatted (Markdown) or as their raw text; the panes are drawn again.
    void setFormatted(bool on);
    void setLanguage(int languagePosition);
    // The views whose answers are drawn formatted: the log, the explanation, the blackboard and the teacher's
    // explanation (the output pane holds the product itself, plain). Null for any other view.
    AnswerView* answerView(const Gtk::TextView* view);

private:
    bool isLiveInLog() const;
    void drawLive(const LiveAnswer& live);
    // The view's text as it stands in the session.
    void drawPane(FormElement pane, const RoleSession& session, bool answer);
    void drawLog(const RoleSession& session);

    MainForm& form;
    TextFeeder textFeeder;
    AnswerView logView;
    AnswerView explanationView;
    AnswerView blackboardView;
    AnswerView teacherExplanationView;
    // While a role that shows its answer in its panes streams: the answers being drawn there.
    FormattedText* streamingUpper = nullptr;
    FormattedText* streamingLower = nullptr;
    // The live entry's answer in the log.
    FormattedText* liveAnswer = nullptr;
    // Where the live entry stands in the log when it does: its first character, its length in characters and how
    // much of the live output it shows.
    int liveStart = -1;
    int liveChars = 0;
    std::size_t liveOutputBytes = 0;
};
