#pragma once

#include <functional>
#include <memory>

namespace Glib {
class Dispatcher;
} // namespace Glib

// Hands playback threads a callback that wakes the window's dispatcher, and keeps it harmless once the
// window is gone: a playback can outlive the window, and its thread must never emit a destroyed dispatcher.
// Declare it after the dispatcher it wakes, so it is destroyed (and closed) first.
class PlaybackNotifier {
public:
    explicit PlaybackNotifier(Glib::Dispatcher& dispatcher);
    ~PlaybackNotifier();
    PlaybackNotifier(const PlaybackNotifier&) = delete;
    PlaybackNotifier& operator=(const PlaybackNotifier&) = delete;

    // A callback for any thread: emits the dispatcher until the notifier is closed or gone, then does nothing.
    std::function<void()> makeCallback() const;

    // From now on callbacks do nothing. When it returns, no emission is running.
    void close();

private:
    struct Link;
    std::shared_ptr<Link> link;
};
