#include "mainwindow/AnswerPanes.h"

#include "communication/JsonBody.h"
#include "config/ConversationExport.h"

#include <utility>

namespace {

int characterCount(const std::string& text) {
    return static_cast<int>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
}

} // namespace

AnswerPanes::AnswerPanes(MainForm& form) : form(form) {}

std::optional<std::pair<Gtk::TextView*, Gtk::TextView*>> AnswerPanes::panesFor(AnswerPlace place) {
    if (const auto panes = answerPaneElements(place)) {
        return std::make_pair(form.paneView(panes->upper), form.paneView(panes->lower));
    }
    return std::nullopt;
}

void AnswerPanes::draw(AnswerPlace place, const RoleSession& session) {
    withdrawLive();
    for (const FormElement pane : {FormElement::ScrolledwindowAIText, FormElement::ScrolledwindowAIExplanation,
                                   FormElement::ScrolledwindowBlackboard, FormElement::ScrolledwindowTeacherExplanation,
                                   FormElement::ScrolledwindowChatHistory}) {
        textFeeder.setText(form.paneView(pane)->get_buffer(), TextFeeder::share(*session.paneText(pane)));
    }
    if (place == AnswerPlace::LogOnly && session.live.started) {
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
    const bool first = session.live.output.size() == output.size() && session.live.addition.size() == addition.size();
    for (const auto& [view, text] : {std::pair{panes->first, &output}, std::pair{panes->second, &addition}}) {
        const auto buffer = view->get_buffer();
        if (first) {
            buffer->set_text("");
        }
        if (!text->empty()) {
            buffer->insert(buffer->end(), makeValidUtf8(*text));
        }
    }
}

void AnswerPanes::showAnswer(AnswerPlace place, const AnswerUpdate& update) {
    withdrawLive();
    if (const auto panes = panesFor(place); panes && update.setsPanes) {
        textFeeder.setText(panes->first->get_buffer(), update.output);
        textFeeder.setText(panes->second->get_buffer(), update.addition);
    }
    const auto log = form.textviewChatHistory.get_buffer();
    std::size_t size = 0;
    for (const auto& piece : update.entry) {
        size += piece->size();
    }
    // A long answer is passed on as its own piece, so it is neither copied again nor written in one go.
    if (size <= TextFeeder::sliceBytes) {
        textFeeder.append(log, TextFeeder::share(update.joinedEntry()), update.lead);
        return;
    }
    std::string lead = update.lead;
    for (const auto& piece : update.entry) {
        textFeeder.append(log, piece, std::exchange(lead, std::string()));
    }
}

void AnswerPanes::appendEntry(const std::string& entry) {
    // After whatever is still being written into the log.
    textFeeder.append(form.textviewChatHistory.get_buffer(), TextFeeder::share(entry), "\n\n");
}

void AnswerPanes::clearLog() {
    // After what is still being written into it, which belongs to the log being cleared; a long log goes in
    // slices too.
    textFeeder.setText(form.textviewChatHistory.get_buffer(), TextFeeder::share({}));
}

bool AnswerPanes::isLiveInLog() const {
    // Intact as drawn: the log ends with it.
    return liveStart >= 0 && form.textviewChatHistory.get_buffer()->get_char_count() == liveStart + liveChars;
}

void AnswerPanes::drawLive(const LiveAnswer& live) {
    const auto buffer = form.textviewChatHistory.get_buffer();
    if (!isLiveInLog()) {
        // Not in the log (yet, or any more): the live entry starts afresh at its end.
        liveStart = buffer->get_char_count();
        const std::string header = (liveStart > 0 ? "\n\n" : "") + std::string("AI (") +
                                   ConversationExport::readableTime(live.isoTime) + "):\n\n";
        buffer->insert(buffer->end(), header);
        liveChars = characterCount(header);
        liveOutputBytes = 0;
    }
    // Only what came since the last drawing, so a long answer is not gone through again for every piece (the
    // pieces end on whole characters).
    if (live.output.size() > liveOutputBytes) {
        const std::string more = makeValidUtf8(live.output.substr(liveOutputBytes));
        buffer->insert(buffer->end(), more);
        liveChars += characterCount(more);
        liveOutputBytes = live.output.size();
    }
}

void AnswerPanes::withdrawLive() {
    if (liveStart < 0) {
        return;
    }
    textFeeder.finish();
    if (isLiveInLog()) {
        const auto buffer = form.textviewChatHistory.get_buffer();
        buffer->erase(buffer->get_iter_at_offset(liveStart), buffer->end());
    }
    liveStart = -1;
    liveChars = 0;
    liveOutputBytes = 0;
}
