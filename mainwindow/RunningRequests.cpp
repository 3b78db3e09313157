/*
 * Tracks running requests by role and tells a late result from a current one by its id. start
 * hands out the id, and the caller brings it back to find or finish; after a stop or a replacement
 * that lookup fails.
 */
#include "mainwindow/RunningRequests.h"

RunningRequests::Request& RunningRequests::start(const std::string& role, const std::string& modelName) {
    // A request still listed for the role is replaced; it must not go on unseen.
    stop(role);
    Request& request = requests[role];
    request.id = nextId++;
    request.modelName = modelName;
    request.started = Clock::now();
    // g_cancellable_new returns one reference, which the last shared_ptr copy releases.
    request.cancellable.reset(g_cancellable_new(), g_object_unref);
    return request;
}

RunningRequests::Request* RunningRequests::find(const std::string& role, std::uint64_t id) {
    const auto found = requests.find(role);
    return found != requests.end() && found->second.id == id ? &found->second : nullptr;
}

RunningRequests::Request* RunningRequests::find(const std::string& role) {
    const auto found = requests.find(role);
    return found != requests.end() ? &found->second : nullptr;
}

bool RunningRequests::stop(const std::string& role) {
    const auto found = requests.find(role);
    if (found == requests.end()) {
        return false;
    }
    // Cancelled before the erase, which drops the map's hold on it.
    g_cancellable_cancel(found->second.cancellable.get());
    requests.erase(found);
    return true;
}

bool RunningRequests::finish(const std::string& role, std::uint64_t id) {
    // If request 1 was replaced by 2, a late finish with id 1 leaves 2 listed.
    if (find(role, id) == nullptr) {
        return false;
    }
    requests.erase(role);
    return true;
}

void RunningRequests::stopAll() {
    for (auto& [role, request] : requests) {
        g_cancellable_cancel(request.cancellable.get());
    }
    requests.clear();
}
