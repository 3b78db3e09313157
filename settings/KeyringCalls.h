#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <thread>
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
        const unsigned ticket = ++latest;
        std::weak_ptr<KeyringCalls*> owner = self;
        std::thread([call = std::move(call), answered = std::move(answered), owner, ticket]() {
            auto delivery = new std::function<void()>([result = call(), answered, owner, ticket]() {
                const std::shared_ptr<KeyringCalls*> alive = owner.lock();
                if (!alive || ticket != (*alive)->latest)
                    return;
                (*alive)->answeredTicket = ticket;
                answered(result);
            });
            // An idle source, not g_main_context_invoke: that would run the delivery right here, on this thread,
            // whenever the main loop happens not to be iterating.
            g_idle_add_full(
                G_PRIORITY_DEFAULT,
                [](gpointer data) {
                    (*static_cast<std::function<void()>*>(data))();
                    return G_SOURCE_REMOVE;
                },
                delivery, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        }).detach();
        return true;
    }

    // A call that changes what the keyring holds; see start.
    template <class Result>
    bool startChange(std::function<Result()> call, std::function<void(const Result&)> answered) {
        if (!start<Result>(std::move(call), std::move(answered)))
            return false;
        changeTicket = latest;
        return true;
    }

    // Whether a change has not answered yet.
    bool changing() const { return changeTicket != 0 && changeTicket == latest && waiting(); }

    // Whether the call started last has not answered yet.
    bool waiting() const { return answeredTicket != latest; }

    // Drops the answers of the calls started so far, except a change's.
    void forget() {
        if (!changing())
            answeredTicket = ++latest;
    }

private:
    std::shared_ptr<KeyringCalls*> self = std::make_shared<KeyringCalls*>(this);
    unsigned latest = 0;
    unsigned answeredTicket = 0;
    unsigned changeTicket = 0;
};
