#pragma once

#include "config/ConversationStore.h"
#include "mainwindow/RoleSession.h"
#include "mainwindow/WorkerChannel.h"

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

// Keeps each role's work on disk, in the conversation store: a role's inputs a second after they last changed,
// each exchange when it starts and ends, and a streaming answer at least once a second. The store writes on a
// thread of its own; a failure comes back once, through the channel, and the window goes on in memory.
class RoleArchive {
public:
    // Reads what the shown role's form holds into its session, before its inputs are kept.
    using CaptureShown = std::function<void()>;

    // No store when keeping is off.
    RoleArchive(RoleSessions& sessions, WorkerChannel& channel, CaptureShown captureShown);
    ~RoleArchive();
    RoleArchive(const RoleArchive&) = delete;
    RoleArchive& operator=(const RoleArchive&) = delete;

    // Opens the store in the folder, unless keeping is off: then nothing is written or read.
    void open(const std::string& folder, bool keep);
    // Keeping was turned off: nothing waiting is written, and the store closes once what was posted is done.
    void close();
    // Keeping was turned on while the window runs: every role's inputs and exchanges are kept from now on.
    void keepEverything();
    // The role's kept work into its session, the first time the role is shown (a role's conversation can be long:
    // only the roles the user goes to are read).
    void restore(AiRole role, const std::function<AnswerWords(int language)>& wordsOf);
    // Whatever the store held is gone (deleted, or a new store): nothing more to read.
    void forgetKept() { restored.fill(true); }
    // What the store found at start, for the window to say once.
    const StoreOpening* opening() const { return store ? &store->opening() : nullptr; }

    // The role's inputs changed: kept a second after the last change.
    void inputsChanged(AiRole role);
    // Keeps the role's inputs now (the role is left, or the window closes).
    void keepInputs(AiRole role);
    // The role's last exchange started, brought more, or ended.
    void exchangeStarted(AiRole role);
    void exchangeGrew(AiRole role);
    void exchangeEnded(AiRole role);
    // Clear: the role's conversation becomes a past one.
    void conversationCleared(AiRole role);
    // Writes everything waiting, now.
    void flush();

    ConversationStore* getStore() { return store.get(); }

    // A write failed (once per run of failures), in the store's words.
    sigc::signal<void(const StoreFailure&)> signalWriteFailed;

private:
    RoleSessions& sessions;
    WorkerChannel& channel;
    CaptureShown captureShown;
    std::unique_ptr<ConversationStore> store;
    std::array<sigc::connection, 8> inputTimers;
    std::array<sigc::connection, 8> streamTimers;
    std::array<bool, 8> restored{};
};
