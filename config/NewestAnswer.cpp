/*
 * Matches answers to questions by rising numbers; forget() uses one up so older tickets fail.
 */
#include "config/NewestAnswer.h"

NewestAnswer::Ticket NewestAnswer::ask() {
    return ++asked;
}

bool NewestAnswer::accept(Ticket ticket) {
    if (!isNewest(ticket)) {
        return false;
    }
    answered = ticket;
    return true;
}

void NewestAnswer::forget() {
    answered = ++asked;
}
