/*
 * Carries closures from worker threads to a GLib main context through one state that the channel,
 * its senders and waiting idle sources share. post() queues a message and attaches an idle source
 * unless one is pending; drain() takes the whole queue and runs it in order. One mutex guards the
 * queue and both flags.
 */
#include "mainwindow/WorkerChannel.h"

#include "config/GHandle.h"

#include <deque>
#include <mutex>
#include <utility>

struct WorkerChannel::Sender::State {
    std::mutex mutex;
    std::deque<Message> messages;
    bool closed = false;
    bool wakePending = false;
    GHandle<GMainContext, g_main_context_unref> context{g_main_context_ref_thread_default()};
    GHandle<GCancellable> cancellable{g_cancellable_new()};

    // Runs on the main loop: everything posted so far, unless the channel closes meanwhile.
    static gboolean drain(gpointer data) {
        const auto state = *static_cast<std::shared_ptr<State>*>(data);
        std::deque<Message> taken;
        {
            std::lock_guard lock(state->mutex);
            // Cleared under the same lock as the swap, so a message posted while this batch runs
            // attaches a new source.
            state->wakePending = false;
            taken.swap(state->messages);
        }
        for (Message& message : taken) {
            {
                // Checked before each message: if the second of three closes the channel, the
                // third is dropped.
                std::lock_guard lock(state->mutex);
                if (state->closed) {
                    break;
                }
            }
            message();
        }
        return G_SOURCE_REMOVE;
    }
};

bool WorkerChannel::Sender::post(Message message) const {
    std::lock_guard lock(state->mutex);
    if (state->closed) {
        return false;
    }
    state->messages.push_back(std::move(message));
    if (!state->wakePending) {
        state->wakePending = true;
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        // The source holds its own shared_ptr, so the state outlives the channel until the source
        // is destroyed.
        g_source_set_callback(source, &State::drain, new std::shared_ptr<State>(state),
                              [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
        g_source_attach(source, state->context.get());
        g_source_unref(source);
    }
    return true;
}

bool WorkerChannel::Sender::isClosed() const {
    std::lock_guard lock(state->mutex);
    return state->closed;
}

GCancellable* WorkerChannel::Sender::cancellable() const {
    return state->cancellable.get();
}

WorkerChannel::WorkerChannel() : state(std::make_shared<Sender::State>()) {}

WorkerChannel::~WorkerChannel() {
    close();
}

void WorkerChannel::close() {
    std::deque<Message> dropped;
    {
        std::lock_guard lock(state->mutex);
        if (state->closed) {
            return;
        }
        state->closed = true;
        dropped.swap(state->messages);
    }
    // Handlers of the cancelled signal run inside this call, so the mutex must be free by now.
    g_cancellable_cancel(state->cancellable.get());
    // The dropped messages are destroyed here, outside the lock: what they hold may post again.
}
