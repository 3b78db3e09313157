/*
 * Writes a role's session into the answer panes and the log by two routes. Settled texts are
 * handed to textFeeder, while streamed pieces go straight into a FormattedText or a buffer, so the
 * feeder is finished before a piece is drawn. draw() lays down a whole session, showPiece()
 * extends it as the answer arrives, and showAnswer() puts the ended answer in place of the
 * streamed state. Between these calls the streaming pointers and the live entry's start, length
 * and byte count carry the state; they must be reset whenever the text they describe is replaced.
 */
#include "mainwindow/AnswerPanes.h"

#include "communication/JsonBody.h"
#include "config/ConversationExport.h"

#include <algorithm>
#include <tuple>
#include <utility>

AnswerPanes::AnswerPanes(MainForm& form)
    : form(form), logView(form.textviewChatHistory, form.context.texts),
      explanationView(form.textviewAIExplanation, form.context.texts),
      blackboardView(form.textviewBlackboard, form.context.texts),
      teacherExplanationView(form.textviewTeacherExplanation, form.context.texts) {}

// Matches by address. Callers take null as the sign to write into the view's plain buffer instead.
AnswerView* AnswerPanes::answerView(const Gtk::TextView* view) {
    for (AnswerView* answers : {&logView, &explanationView, &blackboardView, &teacherExplanationView}) {
        if (&answers->textView() == view) {
            return answers;
        }
    }
    return nullptr;
}

std::optional<std::pair<Gtk::TextView*, Gtk::TextView*>> AnswerPanes::panesFor(AnswerPlace place) {
    if (const auto panes = answerPaneElements(place)) {
        return std::make_pair(form.paneView(panes->upper), form.paneView(panes->lower));
    }
    return std::nullopt;
}

// The session must have a text for the pane, as the result of paneText() is dereferenced directly.
// With answer false, a formatted pane gets the text as a plain one, which suits a failure's
// message.
void AnswerPanes::drawPane(FormElement pane, const RoleSession& session, bool answer) {
    Gtk::TextView* view = form.paneView(pane);
    const std::string& text = *session.paneText(pane);
    AnswerView* answers = answerView(view);
    if (answers != nullptr && !answer) {
        textFeeder.setText(*answers, TextFeeder::share(text));
        return;
    }
    if (answers != nullptr) {
        // The pane is emptied first and an answer added only when there is text, so an empty text
        // still removes what the pane showed before.
        textFeeder.setText(*answers, TextFeeder::share({}));
        if (!text.empty()) {
            textFeeder.appendAnswer(*answers, TextFeeder::share(text));
        }
        return;
    }
    textFeeder.setText(view->get_buffer(), TextFeeder::share(text));
}

void AnswerPanes::drawLog(const RoleSession& session) {
    // The answers' stretches are drawn as answers, the rest (the user's words, headers, notes) as it is.
    const std::string& log = session.log;
    std::size_t at = 0;
    bool first = true;
    // Writes the log from at up to end as plain text. The first call replaces the old log even
    // when its range is empty; later calls append and skip empty ranges. With a log of 100 bytes
    // and one answer at 20 to 60, plain(20) sets bytes 0 to 19, the answer follows, and plain(100)
    // appends bytes 60 to 99.
    const auto plain = [&](std::size_t end) {
        if (first) {
            textFeeder.setText(logView, TextFeeder::share(log.substr(0, end)));
            first = false;
        } else if (end > at) {
            textFeeder.append(logView.textView().get_buffer(), TextFeeder::share(log.substr(at, end - at)));
        }
        at = end;
    };
    for (const LogStretch& answer : session.logAnswers) {
        if (answer.begin < at || answer.end > log.size()) {
            break; // not the log's: what is left goes as it is
        }
        plain(answer.begin);
        textFeeder.appendAnswer(logView, TextFeeder::share(log.substr(answer.begin, answer.end - answer.begin)));
        at = answer.end;
    }
    // Without answers this is the first call, so it sets the whole log, and an empty log clears
    // the view.
    plain(log.size());
}

void AnswerPanes::draw(AnswerPlace place, const RoleSession& session) {
    withdrawLive();
    // Both point at answers in panes that are about to be redrawn.
    streamingUpper = streamingLower = nullptr;
    // After a failure the panes hold its message, which is not Markdown.
    const bool failed = !session.exchanges.empty() && session.exchanges.back().outcome == ExchangeOutcome::Failed;
    for (const FormElement pane :
         {FormElement::ScrolledwindowAIText, FormElement::ScrolledwindowAIExplanation,
          FormElement::ScrolledwindowBlackboard, FormElement::ScrolledwindowTeacherExplanation}) {
        drawPane(pane, session, !failed);
    }
    drawLog(session);
    if (place == AnswerPlace::LogOnly && session.live.started) {
        // The live entry takes its start from the buffer's character count, so the log must be
        // completely written before it is added.
        textFeeder.finish();
        drawLive(session.live);
    }
}

void AnswerPanes::showPiece(AnswerPlace place, const RoleSession& session, const std::string& output,
                            const std::string& addition) {
    textFeeder.finish();
    if (place == AnswerPlace::LogOnly) {
        drawLive(session.live);
        return;
    }
    const auto panes = panesFor(place);
    if (!panes) {
        return;
    }
    // The session already holds this piece, so equal sizes mean that nothing came before it. A
    // first piece of 5 bytes meets a live output of 5; a second one of 3 meets 8.
    const bool first = session.live.output.size() == output.size() && session.live.addition.size() == addition.size();
    for (const auto& [view, text, streaming] :
         {std::tuple{panes->first, &output, &streamingUpper}, std::tuple{panes->second, &addition, &streamingLower}}) {
        const auto buffer = view->get_buffer();
        AnswerView* answers = answerView(view);
        if (first) {
            if (answers != nullptr) {
                answers->forgetFrom(0);
            }
            // Emptied before addAnswer(), because a new answer begins where the buffer ends at
            // that moment.
            buffer->set_text("");
            *streaming = answers != nullptr ? &answers->addAnswer() : nullptr;
        }
        if (text->empty()) {
            continue;
        }
        // Null for a pane without an AnswerView, and also after draw() in the middle of a stream;
        // the piece then goes in as plain text at the end.
        if (*streaming != nullptr) {
            (*streaming)->append(*text);
        } else {
            buffer->insert(buffer->end(), makeValidUtf8(*text));
        }
    }
}

void AnswerPanes::showAnswer(AnswerPlace place, const AnswerUpdate& update) {
    // The live entry goes first, since the ended answer is appended to the log as an entry of its
    // own.
    withdrawLive();
    if (const auto panes = panesFor(place); panes && update.setsPanes) {
        for (const auto& [view, text, streaming] : {std::tuple{panes->first, &update.output, &streamingUpper},
                                                    std::tuple{panes->second, &update.addition, &streamingLower}}) {
            AnswerView* answers = answerView(view);
            if (answers != nullptr && *streaming != nullptr && (*streaming)->rawText() == **text) {
                // Drawn as it came: ending it gives what drawing it whole would.
                (*streaming)->finish();
            } else if (answers != nullptr && !update.panesAnswer) {
                textFeeder.setText(*answers, *text);
            } else if (answers != nullptr) {
                textFeeder.setText(*answers, TextFeeder::share({}));
                if (!(*text)->empty()) {
                    textFeeder.appendAnswer(*answers, *text);
                }
            } else {
                textFeeder.setText(view->get_buffer(), *text);
            }
            *streaming = nullptr;
        }
    }
    const auto log = form.textviewChatHistory.get_buffer();
    // The first piece written takes the lead and leaves it empty for the rest. An empty answer
    // piece is skipped without using it up.
    std::string lead = update.lead;
    // A complete answer with panes has five pieces and answerPieces {2, 4}: the header and the two
    // headings at 0, 1 and 3 go in plain, the output and the explanation as answers.
    for (std::size_t index = 0; index < update.entry.size(); ++index) {
        const bool answer =
            std::find(update.answerPieces.begin(), update.answerPieces.end(), index) != update.answerPieces.end();
        if (answer) {
            if (!update.entry[index]->empty()) {
                textFeeder.appendAnswer(logView, update.entry[index], std::exchange(lead, std::string()));
            }
        } else {
            textFeeder.append(log, update.entry[index], std::exchange(lead, std::string()));
        }
    }
}

void AnswerPanes::appendEntry(const std::string& entry) {
    // After whatever is still being written into the log.
    textFeeder.append(form.textviewChatHistory.get_buffer(), TextFeeder::share(entry), "\n\n");
}

void AnswerPanes::clearLog() {
    // After what is still being written into it, which belongs to the log being cleared; a long log goes in
    // slices too.
    textFeeder.setText(logView, TextFeeder::share({}));
}

void AnswerPanes::setFormatted(bool on) {
    textFeeder.finish();
    for (AnswerView* answers : {&logView, &explanationView, &blackboardView, &teacherExplanationView}) {
        answers->setFormatted(on);
    }
    if (liveAnswer != nullptr && isLiveInLog()) {
        liveChars = form.textviewChatHistory.get_buffer()->get_char_count() - liveStart;
    }
}

void AnswerPanes::setLanguage(int languagePosition) {
    for (AnswerView* answers : {&logView, &explanationView, &blackboardView, &teacherExplanationView}) {
        answers->setLanguage(languagePosition);
    }
}

bool AnswerPanes::isLiveInLog() const {
    // Intact as drawn: the log ends with it.
    return liveStart >= 0 && form.textviewChatHistory.get_buffer()->get_char_count() == liveStart + liveChars;
}

void AnswerPanes::drawLive(const LiveAnswer& live) {
    const auto buffer = form.textviewChatHistory.get_buffer();
    if (!isLiveInLog()) {
        // Not in the log (yet, or any more): the live entry starts afresh at its end.
        if (liveStart >= 0) {
            logView.forgetFrom(liveStart);
        }
        // Taken before the header is inserted, so that withdrawing the entry also removes the
        // header and the blank line before it.
        liveStart = buffer->get_char_count();
        const std::string header = (liveStart > 0 ? "\n\n" : "") + std::string("AI (") +
                                   ConversationExport::readableTime(live.isoTime) + "):\n\n";
        buffer->insert(buffer->end(), header);
        liveAnswer = &logView.addAnswer();
        // Starting from zero draws all the output so far, as needed when a role is shown again
        // while its answer streams.
        liveOutputBytes = 0;
    }
    // Only what came since the last drawing, so a long answer is not gone through again for every piece.
    if (live.output.size() > liveOutputBytes) {
        // With 200 bytes shown and 260 arrived, only the last 60 are appended. The cut may fall
        // inside a character, which FormattedText accepts.
        liveAnswer->append(live.output.substr(liveOutputBytes));
        liveOutputBytes = live.output.size();
    }
    // Counted in the buffer, because formatted text need not have as many characters as its
    // Markdown.
    liveChars = buffer->get_char_count() - liveStart;
}

void AnswerPanes::withdrawLive() {
    if (liveStart < 0) {
        return;
    }
    textFeeder.finish();
    // The erasing runs to the buffer's end, so it is done only while the live entry is the last
    // thing there. Otherwise the text stays and only the record of it is dropped.
    if (isLiveInLog()) {
        const auto buffer = form.textviewChatHistory.get_buffer();
        logView.forgetFrom(liveStart);
        buffer->erase(buffer->get_iter_at_offset(liveStart), buffer->end());
    }
    liveAnswer = nullptr;
    liveStart = -1;
    liveChars = 0;
    liveOutputBytes = 0;
}
