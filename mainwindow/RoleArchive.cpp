#include "mainwindow/RoleArchive.h"

#include <glibmm/main.h>

namespace {

constexpr unsigned keepDelayMs = 1000;

std::size_t indexOf(AiRole role) {
    return static_cast<std::size_t>(role);
}

} // namespace

RoleArchive::RoleArchive(RoleSessions& sessions, WorkerChannel& channel, CaptureShown captureShown)
    : sessions(sessions), channel(channel), captureShown(std::move(captureShown)) {}

RoleArchive::~RoleArchive() {
    for (auto& timer : inputTimers) {
        timer.disconnect();
    }
    for (auto& timer : streamTimers) {
        timer.disconnect();
    }
}

void RoleArchive::open(const std::string& folder, bool keep) {
    close();
    restored.fill(false);
    if (!keep) {
        return;
    }
    // On the writer's thread: the failure goes to the window's loop, and is dropped once the window has gone.
    store = std::make_unique<ConversationStore>(folder, [sender = channel.sender(), this](const StoreFailure& failure) {
        sender.post([this, failure]() { signalWriteFailed.emit(failure); });
    });
}

void RoleArchive::close() {
    // A waiting timer would write through the store that is gone.
    for (auto& timer : inputTimers) {
        timer.disconnect();
    }
    for (auto& timer : streamTimers) {
        timer.disconnect();
    }
    // Its destructor finishes what was posted first.
    store.reset();
}

void RoleArchive::keepEverything() {
    if (!store) {
        return;
    }
    // The store is new: what it had is not read into the work on screen.
    forgetKept();
    captureShown();
    for (const RoleTraits& traits : allRoleTraits()) {
        // Ids of an earlier store mean nothing in this one.
        for (ConversationExchange& exchange : sessions[traits.role].exchanges) {
            exchange.id = store->addExchange(traits.role, exchange);
        }
        keepInputs(traits.role);
    }
}

void RoleArchive::restore(AiRole role, const std::function<AnswerWords(int language)>& wordsOf) {
    if (!store || !store->opening().available || restored[indexOf(role)]) {
        return;
    }
    restored[indexOf(role)] = true;
    try {
        const StoredRole kept = store->loadRole(role);
        if (kept.hasInputs || !kept.current.exchanges.empty()) {
            sessions[role].restore(role, kept.inputs, kept.current, wordsOf);
        }
    } catch (const SqliteError& error) {
        // What could not be read stays on disk; the role starts empty and keeps writing.
        g_warning("Cannot read the kept conversation: %s", error.what());
    }
}

void RoleArchive::inputsChanged(AiRole role) {
    if (!store) {
        return;
    }
    auto& timer = inputTimers[indexOf(role)];
    timer.disconnect();
    timer = Glib::signal_timeout().connect(
        [this, role]() {
            captureShown();
            keepInputs(role);
            return false;
        },
        keepDelayMs);
}

void RoleArchive::keepInputs(AiRole role) {
    inputTimers[indexOf(role)].disconnect();
    if (store) {
        store->saveInputs(role, sessions[role].inputs(role));
    }
}

void RoleArchive::exchangeStarted(AiRole role) {
    RoleSession& session = sessions[role];
    if (store && !session.exchanges.empty()) {
        session.exchanges.back().id = store->addExchange(role, session.exchanges.back());
    }
}

void RoleArchive::exchangeGrew(AiRole role) {
    auto& timer = streamTimers[indexOf(role)];
    if (!store || timer.connected()) {
        return;
    }
    // At most once a second, and never more than a second behind.
    timer = Glib::signal_timeout().connect(
        [this, role]() {
            const RoleSession& session = sessions[role];
            if (!session.exchanges.empty() && session.exchanges.back().outcome == ExchangeOutcome::Streaming &&
                session.exchanges.back().id != 0) {
                const ConversationExchange& exchange = session.exchanges.back();
                store->updateStreamingExchange(exchange.id, exchange.answer, exchange.explanation);
            }
            return false;
        },
        keepDelayMs);
}

void RoleArchive::exchangeEnded(AiRole role) {
    streamTimers[indexOf(role)].disconnect();
    const RoleSession& session = sessions[role];
    if (!store || session.exchanges.empty()) {
        return;
    }
    const ConversationExchange& exchange = session.exchanges.back();
    if (exchange.id != 0) {
        store->finishExchange(exchange.id, exchange);
    } else {
        // Started before Clear took its conversation away: it opens the new one.
        sessions[role].exchanges.back().id = store->addExchange(role, exchange);
    }
    // The last picture and audio file are inputs of the role too; a change still waiting takes them along.
    if (!inputTimers[indexOf(role)].connected()) {
        keepInputs(role);
    }
}

void RoleArchive::conversationCleared(AiRole role) {
    if (store) {
        store->archiveCurrent(role);
    }
}

void RoleArchive::flush() {
    for (std::size_t i = 0; i < inputTimers.size(); ++i) {
        if (inputTimers[i].connected()) {
            captureShown();
            keepInputs(static_cast<AiRole>(i));
        }
    }
    for (std::size_t i = 0; i < streamTimers.size(); ++i) {
        streamTimers[i].disconnect();
        const RoleSession& session = sessions[static_cast<AiRole>(i)];
        if (store && !session.exchanges.empty() && session.exchanges.back().outcome == ExchangeOutcome::Streaming &&
            session.exchanges.back().id != 0) {
            store->updateStreamingExchange(session.exchanges.back().id, session.exchanges.back().answer,
                                           session.exchanges.back().explanation);
        }
    }
    if (store) {
        store->waitForWrites();
    }
}
