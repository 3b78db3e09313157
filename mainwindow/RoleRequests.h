#pragma once

#include "communication/CommunicationData.h"
#include "mainwindow/AttachmentText.h"
#include "mainwindow/SelectedFileInfo.h"
#include "mainwindow/WorkerChannel.h"
#include "text/RoleTraits.h"

#include <gio/gio.h>
#include <sigc++/signal.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The requests that run, at most one per role. A request is started for a role, which travels with it one way:
// its streamed pieces, the reports on its attached files and its result come back through the signals, on the
// main loop, naming that role. A request that was stopped or replaced is forgotten, and whatever it still reports
// is dropped (a file its result names is deleted).
class RoleRequests {
public:
    using Clock = std::chrono::steady_clock;

    struct Running {
        std::uint64_t id = 0;
        std::string modelName;
        Clock::time_point started;
        std::shared_ptr<GCancellable> cancellable;
    };

    // Reports go through the channel, which must close (stopAll) before the requests go.
    explicit RoleRequests(WorkerChannel& channel);
    RoleRequests(const RoleRequests&) = delete;
    RoleRequests& operator=(const RoleRequests&) = delete;

    // Starts the request (replacing one the role still runs) to the model of that display name. With attached
    // files, a worker first reads them into the request's attachment text, so large files never hold up the loop.
    // Text roles' answers come in pieces as they are written.
    void start(AiRole role, const std::string& modelName, CommunicationRequestData request,
               std::vector<SelectedFileInfo> attachedFiles);
    // Cancels the role's request and forgets it; false when none ran.
    bool stop(AiRole role);
    // Cancels every request (the window goes away).
    void stopAll();
    const Running* find(AiRole role) const;
    bool isRunning(AiRole role) const { return find(role) != nullptr; }

    sigc::signal<void(AiRole, const std::string& output, const std::string& addition)> signalPiece;
    sigc::signal<void(std::vector<FileReadReport>)> signalFileReports;
    // The request is no longer running when this is emitted.
    sigc::signal<void(AiRole, CommunicationCallbackData)> signalFinished;

private:
    bool isCurrent(AiRole role, std::uint64_t id) const;
    void finish(AiRole role, std::uint64_t id, CommunicationCallbackData result);

    WorkerChannel& channel;
    std::array<std::optional<Running>, 8> running;
    std::uint64_t nextId = 1;
};
