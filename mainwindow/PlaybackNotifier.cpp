#include "mainwindow/PlaybackNotifier.h"

#include <glibmm/dispatcher.h>

#include <mutex>

struct PlaybackNotifier::Link {
    std::mutex mutex;
    Glib::Dispatcher* dispatcher = nullptr;
};

PlaybackNotifier::PlaybackNotifier(Glib::Dispatcher& dispatcher) : link(std::make_shared<Link>()) {
    link->dispatcher = &dispatcher;
}

PlaybackNotifier::~PlaybackNotifier() {
    close();
}

void PlaybackNotifier::close() {
    // Waits for an emission in progress, so the dispatcher outlives every call that reached it.
    std::lock_guard lock(link->mutex);
    link->dispatcher = nullptr;
}

std::function<void()> PlaybackNotifier::makeCallback() const {
    return [link = link]() {
        std::lock_guard lock(link->mutex);
        if (link->dispatcher != nullptr) {
            link->dispatcher->emit();
        }
    };
}
