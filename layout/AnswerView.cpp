#include "layout/AnswerView.h"

#include <stdexcept>

AnswerView::AnswerView(Gtk::TextView& view, const AppTexts& texts) : view(view), texts(texts) {}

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
