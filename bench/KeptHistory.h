#pragma once

// A kept history for the benchmarks: the current conversations of five text roles, long ones, written through the
// conversation store itself, so the window finds them at start as it would find a user's.

#include "config/ConversationStore.h"

#include <stdexcept>
#include <string>

namespace bench {

// The first and the last exchange of the programmer's conversation carry these, so that a benchmark can tell when
// the whole of it is in the chat history view.
inline constexpr const char* firstKeptMark = "kept-history-begins";
inline constexpr const char* lastKeptMark = "kept-history-ends";

// About 1 KB: a question, an answer with a code block and a short explanation.
inline ConversationExchange keptExchange(int number) {
    ConversationExchange exchange;
    exchange.time = "2026-03-07T14:05:09+01:00";
    exchange.answerTime = "2026-03-07T14:05:15+01:00";
    exchange.model = "GPT-4o";
    exchange.userText =
        "Question " + std::to_string(number) + ": how do I keep a list sorted while inserting? Zażółć gęślą jaźń.";
    exchange.answer = "Use `std::lower_bound` to find the place, then insert there; for many insertions collect them "
                      "first and sort once.\n\n```cpp\nauto at = std::lower_bound(list.begin(), list.end(), value);\n"
                      "list.insert(at, value);\n```\n\nA balanced tree (`std::multiset`) may be the better container "
                      "when insertions and lookups alternate: each insertion then costs a logarithmic number of steps "
                      "instead of moving every later element. Measure before you choose; for a few thousand small "
                      "elements the vector usually wins, because it walks memory in order and the processor's caches "
                      "love that. Keep the comparison the same everywhere the list is searched.";
    exchange.explanation = "Inserting into a vector moves every later element; a tree does not, but each of its "
                           "nodes lives apart in memory.";
    return exchange;
}

// Fills the store in the folder with the five roles' conversations, about `bytes` of text in all, and returns the
// text's size. Throws when the store cannot be opened.
inline std::size_t fillKeptHistory(const std::string& folder, std::size_t bytes) {
    const AiRole roles[] = {AiRole::Translator, AiRole::WritingHelper, AiRole::Writer, AiRole::Teacher,
                            AiRole::Programmer};
    ConversationStore store(folder);
    if (!store.opening().available) {
        throw std::runtime_error("the store cannot be opened: " + store.opening().reason);
    }
    const ConversationExchange sample = keptExchange(0);
    const std::size_t each = sample.userText.size() + sample.answer.size() + sample.explanation.size();
    const int perRole = static_cast<int>(bytes / std::size(roles) / each);
    std::size_t written = 0;
    for (const AiRole role : roles) {
        for (int i = 0; i < perRole; ++i) {
            ConversationExchange exchange = keptExchange(i);
            if (role == AiRole::Programmer && i == 0) {
                exchange.userText += std::string(" ") + firstKeptMark;
            }
            if (role == AiRole::Programmer && i == perRole - 1) {
                exchange.answer += std::string(" ") + lastKeptMark;
            }
            written += exchange.userText.size() + exchange.answer.size() + exchange.explanation.size();
            store.addExchange(role, exchange);
        }
    }
    store.waitForWrites();
    return written;
}

} // namespace bench
