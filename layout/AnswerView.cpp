#include "layout/AnswerView.h"

#include <gdkmm/clipboard.h>

#include <optional>
#include <stdexcept>
#include <string_view>

AnswerView::AnswerView(Gtk::TextView& view, const AppTexts& texts) : view(view), texts(texts) {
    copyHandler = g_signal_connect(
        view.gobj(), "copy-clipboard",
        G_CALLBACK(+[](GtkTextView*, gpointer self) { static_cast<AnswerView*>(self)->whenCopy(); }), this);
}

AnswerView::~AnswerView() {
    g_signal_handler_disconnect(view.gobj(), copyHandler);
    // The answers go before the view they draw into.
    answers.clear();
}

std::string AnswerView::shownText(int from, int to) const {
    auto buffer = view.get_buffer();
    const std::string slice = buffer->get_slice(buffer->get_iter_at_offset(from), buffer->get_iter_at_offset(to)).raw();
    const std::string_view mark = MarkdownDocument::objectMark;
    std::string shown;
    shown.reserve(slice.size());
    int offset = from;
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
    g_signal_stop_emission_by_name(view.gobj(), "copy-clipboard");
}

FormattedText& AnswerView::addAnswer() {
    auto& answer = *answers.emplace_back(std::make_unique<FormattedText>(view, texts, languagePosition));
    answer.setFormatted(formatting);
    if (openLink) {
        answer.setLinkOpener(openLink);
    }
    return answer;
}

void AnswerView::forgetFrom(int offset) {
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
        index -= answer->codeBlockCount();
    }
    throw std::out_of_range("no such code block");
}
