#pragma once

#include <cstdint>

// Only the answer to the question asked last counts. Each question gets a ticket; the answer to an older question
// comes back too late to count (it may predate what the user just did) and is dropped. Use it from one thread,
// the one that asks and takes the answers (the main loop); the answers' tickets travel through the workers.
class NewestAnswer {
public:
    using Ticket = std::uint64_t;

    // A new question: from now on, only its answer counts.
    Ticket ask();
    // Whether an answer with this ticket counts; when it does, the question asked last is answered.
    bool accept(Ticket ticket);
    // Whether the ticket belongs to the question asked last.
    bool isNewest(Ticket ticket) const { return ticket == asked; }
    // Whether the question asked last still waits for its answer.
    bool isPending() const { return answered != asked; }
    // Drops every answer still to come: none counts, and nothing is pending.
    void forget();

private:
    Ticket asked = 0;
    Ticket answered = 0;
};
