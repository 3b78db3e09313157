#pragma once

#include "config/NewestAnswer.h"
#include "config/WorkerThread.h"

#include <glib.h>

#include <functional>
#include <memory>
#include <utility>

// Runs blocking keyring calls (and requests that read a key first) on threads of their own and hands each result
// back on the main loop, so a keyring that waits for its unlock prompt (as long as the user takes) never stalls the
// window. Only the answer of the call started last is delivered; an answer arriving after the owner is gone is
// dropped. A change (a save or a removal) is never dropped for a later call: while one waits, nothing else starts,
// and its answer brings what a read started meanwhile would have. Use from the main thread only.
class KeyringCalls {
public:
    KeyringCalls() = default;
    KeyringCalls(const KeyringCalls&) = delete;
    KeyringCalls& operator=(const KeyringCalls&) = delete;

    // call runs on its own thread and must not touch the owner; answered runs on the main loop with its result.
    // Not started, and false, while a change waits.
    template <class Result> bool start(std::function<Result()> call, std::function<void(const Result&)> answered) {
        if (changing())
            return false;
        launch<Result>(std::move(call), std::move(answered));
        return true;
    }

    // A call that changes what the keyring holds; see start.
    template <class Result>
    bool startChange(std::function<Result()> call, std::function<void(const Result&)> answered) {
        if (changing())
            return false;
        changeTicket = launch<Result>(std::move(call), std::move(answered));
        return true;
    }

    // Whether a change has not answered yet.
    bool changing() const { return changeTicket != 0 && answers.isNewest(changeTicket) && waiting(); }

    // Whether the call started last has not answered yet.
    bool waiting() const { return answers.isPending(); }

    // Drops the answers of the calls started so far, except a change's.
    void forget() {
        if (!changing())
            answers.forget();
    }

private:
    template <class Result>
    NewestAnswer::Ticket launch(std::function<Result()> call, std::function<void(const Result&)> answered) {
        const NewestAnswer::Ticket ticket = answers.ask();
        std::weak_ptr<KeyringCalls*> owner = self;
        startWorkerThread(
            [call = std::move(call), answered = std::move(answered), owner, ticket]() {
                auto delivery = new std::function<void()>([result = call(), answered, owner, ticket]() {
                    const std::shared_ptr<KeyringCalls*> alive = owner.lock();
                    if (!alive || !(*alive)->answers.accept(ticket))
                        return;
                    answered(result);
                });
                // An idle source, not g_main_context_invoke: that would run the delivery right here, on this
                // thread, whenever the main loop happens not to be iterating.
                g_idle_add_full(
                    G_PRIORITY_DEFAULT,
                    [](gpointer data) {
                        (*static_cast<std::function<void()>*>(data))();
                        return G_SOURCE_REMOVE;
                    },
                    delivery, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
            },
            // No thread to spare: the caller hears of it, as from a thread it would have started itself.
            [](const std::system_error& error) { throw error; });
        return ticket;
    }

    std::shared_ptr<KeyringCalls*> self = std::make_shared<KeyringCalls*>(this);
    NewestAnswer answers;
    NewestAnswer::Ticket changeTicket = 0;
};
