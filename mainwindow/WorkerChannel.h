#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>

// The one way from worker threads to the main loop. Workers post messages (closures) through a Sender; the
// main loop runs them in the order they were posted. The window owns the channel and closes it when it goes
// away: queued messages are dropped, later posts are refused, and the channel's cancellable is cancelled, so
// running HTTP exchanges end at once. A message therefore may use the window freely: it never runs after
// close(). Senders are cheap to copy and safe to keep after the channel is gone.
class WorkerChannel {
public:
    using Message = std::function<void()>;

    class Sender {
    public:
        // Any thread. False when the channel is closed and the message was dropped.
        bool post(Message message) const;
        bool isClosed() const;
        // Cancelled when the channel closes; pass it to every exchange a worker makes.
        GCancellable* cancellable() const;

    private:
        friend class WorkerChannel;
        struct State;
        explicit Sender(std::shared_ptr<State> state) : state(std::move(state)) {}
        std::shared_ptr<State> state;
    };

    // Messages run on the thread-default main context of the creating thread (the main loop).
    WorkerChannel();
    ~WorkerChannel();
    WorkerChannel(const WorkerChannel&) = delete;
    WorkerChannel& operator=(const WorkerChannel&) = delete;

    Sender sender() const { return Sender(state); }
    bool post(Message message) const { return sender().post(std::move(message)); }

    // Main loop only. When it returns, no message runs any more.
    void close();
    bool isClosed() const { return sender().isClosed(); }

private:
    std::shared_ptr<Sender::State> state;
};
