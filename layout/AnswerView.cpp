/*
 * Manages the formatted answers inside one text view and handles what concerns them together:
 * copying, link clicks and making code blocks near the visible part. Settings are stored here as
 * well as passed on, so an answer added later starts with the same ones. The answers are kept in
 * buffer order, which the searches by offset and the removal from the end depend on. Scrolling,
 * size changes and the answers' own requests all lead to one idle check, which asks the answers
 * near the sight to show their objects.
 */
#include "layout/AnswerView.h"

#include <gdkmm/clipboard.h>
#include <glibmm/main.h>

#include <algorithm>
#include <iterator>

#include <optional>
#include <stdexcept>
#include <string_view>

AnswerView::AnswerView(Gtk::TextView& view, const AppTexts& texts) : view(view), texts(texts) {
    // A plain C handler with a raw pointer to this object: nothing drops it by itself, so the
    // destructor has to disconnect it.
    copyHandler = g_signal_connect(
        view.gobj(), "copy-clipboard",
        G_CALLBACK(+[](GtkTextView*, gpointer self) { static_cast<AnswerView*>(self)->whenCopy(); }), this);
    click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    click->signal_released().connect(sigc::mem_fun(*this, &AnswerView::whenReleased));
    view.add_controller(click);
    // The view can be given another vertical adjustment, for instance when it is put into a
    // scroller. The old connections are dropped first, so only the current adjustment orders
    // checks.
    const auto watchVertical = [this] {
        verticalChange.disconnect();
        verticalMove.disconnect();
        if (auto adjustment = this->view.get_vadjustment()) {
            verticalChange = adjustment->signal_changed().connect([this] { scheduleSightCheck(); });
            verticalMove = adjustment->signal_value_changed().connect([this] { scheduleSightCheck(); });
        }
    };
    verticalWatch = view.property_vadjustment().signal_changed().connect(watchVertical);
    watchVertical();
}

AnswerView::~AnswerView() {
    // The view is only referenced and can outlive this object, so each handler that holds this
    // pointer is cut here, the pending idle check included.
    g_signal_handler_disconnect(view.gobj(), copyHandler);
    view.remove_controller(click);
    verticalWatch.disconnect();
    verticalChange.disconnect();
    verticalMove.disconnect();
    sightCheck.disconnect();
    // The answers go before the view they draw into.
    answers.clear();
}

std::string AnswerView::shownText(int from, int to) const {
    auto buffer = view.get_buffer();
    // A slice, unlike get_text, keeps a mark character for each embedded object, so characters
    // here and buffer offsets stay in step.
    const std::string slice = buffer->get_slice(buffer->get_iter_at_offset(from), buffer->get_iter_at_offset(to)).raw();
    const std::string_view mark = MarkdownDocument::objectMark;
    std::string shown;
    shown.reserve(slice.size());
    int offset = from;
    // Two counters run side by side: bytes in the slice and characters in the buffer. An "é" moves
    // the first by 2 and the second by 1.
    for (std::size_t at = 0; at < slice.size();) {
        const std::size_t length = g_utf8_next_char(slice.data() + at) - (slice.data() + at);
        std::optional<std::string> object;
        if (slice.compare(at, mark.size(), mark) == 0) {
            for (const auto& answer : answers) {
                if ((object = answer->objectTextAt(offset))) {
                    break;
                }
            }
        }
        // A mark that no answer claims is ordinary text and is copied as it stands.
        if (object) {
            shown += *object;
        } else {
            shown.append(slice, at, length);
        }
        at += length;
        ++offset;
    }
    return shown;
}

void AnswerView::whenCopy() {
    auto buffer = view.get_buffer();
    Gtk::TextIter from;
    Gtk::TextIter to;
    if (answers.empty() || !buffer->get_selection_bounds(from, to)) {
        return; // GTK's own copy
    }
    view.get_clipboard()->set_text(shownText(from.get_offset(), to.get_offset()));
    // Without this GTK's default handler would run next and replace the clipboard text with its
    // own.
    g_signal_stop_emission_by_name(view.gobj(), "copy-clipboard");
}

FormattedText& AnswerView::addAnswer() {
    // Held by pointer, so the returned reference stays good when the vector grows; it ends when
    // forgetFrom drops the answer.
    auto& answer = *answers.emplace_back(std::make_unique<FormattedText>(view, texts, languagePosition));
    answer.setSightRequest([this] { scheduleSightCheck(); });
    answer.setFormatted(formatting);
    if (openLink) {
        answer.setLinkOpener(openLink);
    }
    return answer;
}

void AnswerView::forgetFrom(int offset) {
    // Buffer order lets this stop at the first answer that starts earlier: with starts 0, 50 and
    // 120, an offset of 50 drops the last two.
    while (!answers.empty() && answers.back()->startOffset() >= offset) {
        answers.pop_back();
    }
}

void AnswerView::setFormatted(bool on) {
    formatting = on;
    for (const auto& answer : answers) {
        answer->setFormatted(on);
    }
}

void AnswerView::setLanguage(int position) {
    languagePosition = position;
    for (const auto& answer : answers) {
        answer->setLanguage(position);
    }
}

void AnswerView::setLinkOpener(std::function<void(const std::string& url)> opener) {
    openLink = std::move(opener);
    for (const auto& answer : answers) {
        answer->setLinkOpener(openLink);
    }
}

std::size_t AnswerView::codeBlockCount() const {
    std::size_t count = 0;
    for (const auto& answer : answers) {
        count += answer->codeBlockCount();
    }
    return count;
}

CodeBlockView& AnswerView::codeBlock(std::size_t index) {
    for (const auto& answer : answers) {
        if (index < answer->codeBlockCount()) {
            return answer->codeBlock(index);
        }
        // Makes the index relative to the next answer: with 2 and 3 blocks, index 3 becomes block
        // 1 of the second answer.
        index -= answer->codeBlockCount();
    }
    throw std::out_of_range("no such code block");
}

FormattedText* AnswerView::answerAt(int offset) const {
    // The answers stand in the buffer in the order they were added.
    auto after = std::upper_bound(answers.begin(), answers.end(), offset,
                                  [](int at, const auto& answer) { return at < answer->startOffset(); });
    // The search finds the first answer starting after the offset, so the candidate is the one
    // before it. With answers at 0–40 and 60–90, offset 50 picks the first and is then refused, as
    // it lies in the plain text between them.
    if (after == answers.begin()) {
        return nullptr;
    }
    FormattedText* answer = std::prev(after)->get();
    return offset <= answer->endOffset() ? answer : nullptr;
}

void AnswerView::whenReleased(int presses, double x, double y) {
    // A release that ends a drag selection, or belongs to a double click, must not open a link.
    if (presses != 1 || view.get_buffer()->get_has_selection()) {
        return;
    }
    int bufferX = 0;
    int bufferY = 0;
    view.window_to_buffer_coords(Gtk::TextWindowType::WIDGET, static_cast<int>(x), static_cast<int>(y), bufferX,
                                 bufferY);
    Gtk::TextIter place;
    if (view.get_iter_at_location(place, bufferX, bufferY)) {
        if (FormattedText* answer = answerAt(place.get_offset())) {
            answer->followLinkAt(place);
        }
    }
}

void AnswerView::scheduleSightCheck() {
    // Scrolling sends many changes in a row; one pending check serves them all.
    if (!sightCheck.connected() && !answers.empty()) {
        sightCheck = Glib::signal_idle().connect(
            [this] {
                showObjectsInSight();
                return false;
            },
            Glib::PRIORITY_DEFAULT_IDLE);
    }
}

void AnswerView::showObjectsInSight() {
    if (!view.get_mapped() || answers.empty()) {
        return;
    }
    const auto [first, last] = FormattedText::offsetsNearSight(view);
    auto from = std::upper_bound(answers.begin(), answers.end(), first,
                                 [](int at, const auto& answer) { return at < answer->startOffset(); });
    // One step back, since an answer that starts above the sight may reach into it: with starts 0,
    // 100 and 300 and a first offset of 150, the walk begins at 100.
    if (from != answers.begin()) {
        --from;
    }
    for (auto answer = from; answer != answers.end() && (*answer)->startOffset() <= last; ++answer) {
        if ((*answer)->showObjectsBetween(first, last)) {
            // One a turn; the next check takes the next.
            scheduleSightCheck();
            return;
        }
    }
}
