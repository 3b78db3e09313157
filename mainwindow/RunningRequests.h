#pragma once

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The requests that run, at most one per role: what the waiting line shows, the cancellable that stops the
// request, and the text a streamed answer has brought so far. A request that was stopped or replaced is no
// longer listed, so whatever it still reports can be told apart and dropped.
class RunningRequests {
public:
    using Clock = std::chrono::steady_clock;

    struct Request {
        std::uint64_t id = 0;
        std::string modelName;
        Clock::time_point started;
        std::shared_ptr<GCancellable> cancellable;
        std::string partialOutput;
        std::string partialAddition;
        // Where the live answer of a role that answers in its log stands there, when it does: its first
        // character, its length in characters and how much of partialOutput it shows.
        int liveLogStart = -1;
        int liveLogChars = 0;
        std::size_t liveLogOutputBytes = 0;
    };

    // Lists a new request of the role and gives its record (with a fresh cancellable).
    Request& start(const std::string& role, const std::string& modelName);
    // The role's request, when that one is still listed.
    Request* find(const std::string& role, std::uint64_t id);
    Request* find(const std::string& role);
    bool isRunning(const std::string& role) const { return requests.contains(role); }
    // Cancels the role's request and forgets it; false when none ran.
    bool stop(const std::string& role);
    // Forgets the request once its result is in; false when it is no longer listed (stopped).
    bool finish(const std::string& role, std::uint64_t id);
    // Cancels every request (the window goes away).
    void stopAll();
    bool empty() const { return requests.empty(); }

private:
    std::map<std::string, Request> requests;
    std::uint64_t nextId = 1;
};
