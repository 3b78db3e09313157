#include "mainwindow/RoleRequests.h"

#include "communication/AppCommunication.h"
#include "config/WorkerThread.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <system_error>
#include <utility>

namespace {

// A result on its way to the window. One that never gets there (the channel closed: the window went and its
// requests were stopped) takes the file it names along.
struct ResultOnItsWay {
    CommunicationCallbackData result;
    explicit ResultOnItsWay(CommunicationCallbackData result) : result(std::move(result)) {}
    ResultOnItsWay(const ResultOnItsWay&) = delete;
    ResultOnItsWay& operator=(const ResultOnItsWay&) = delete;
    ~ResultOnItsWay() {
        if (!result.filePath.empty()) {
            g_unlink(result.filePath.c_str());
        }
    }
};

// Where one request's reports go once they are on the main loop.
struct Receivers {
    std::function<void(std::vector<FileReadReport>)> fileReports;
    std::function<void(CommunicationCallbackData)> result;
    std::function<void(std::string, std::string)> piece;
};
using SharedReceivers = std::shared_ptr<const Receivers>;

void report(const WorkerChannel::Sender& channel, const SharedReceivers& receivers, CommunicationCallbackData result) {
    const auto onItsWay = std::make_shared<ResultOnItsWay>(std::move(result));
    channel.post([receivers, onItsWay]() { receivers->result(std::exchange(onItsWay->result, {})); });
}

void startExchange(CommunicationRequestData request, const WorkerChannel::Sender& channel,
                   const SharedReceivers& receivers, const std::shared_ptr<GCancellable>& cancellable) {
    CommunicationPartialCallback onPiece;
    if (receivers->piece) {
        onPiece = [channel, receivers](const auto&, std::string_view output, std::string_view addition) {
            channel.post([receivers, output = std::string(output), addition = std::string(addition)]() mutable {
                receivers->piece(std::move(output), std::move(addition));
            });
        };
    }
    // The worker holds the channel, never the window: a result for a window that is gone is dropped there.
    AppCommunication::start(std::make_unique<AppCommunication>(
        std::move(request),
        [channel, receivers](const CommunicationCallbackData& result) { report(channel, receivers, result); },
        cancellable.get(), std::move(onPiece)));
}

// With attached files, a thread of its own first reads them into the request's attachment text and its pictures
// and PDFs (reporting each file's outcome) and then starts the exchange. A request whose channel is closed by then is
// not sent.
void launch(CommunicationRequestData request, std::vector<SelectedFileInfo> attachedFiles,
            const WorkerChannel::Sender& channel, const SharedReceivers& receivers,
            const std::shared_ptr<GCancellable>& cancellable) {
    if (attachedFiles.empty()) {
        request.attachedFilesText.clear();
        startExchange(std::move(request), channel, receivers, cancellable);
        return;
    }
    const auto role = request.aiRole;
    startWorkerThread(
        [request = std::move(request), files = std::move(attachedFiles), channel, receivers, role,
         cancellable]() mutable {
            try {
                ReadAttachments attachments = readAttachments(files);
                const bool open = channel.post([receivers, reports = std::move(attachments.reports)]() mutable {
                    receivers->fileReports(std::move(reports));
                });
                if (!open) {
                    return;
                }
                request.attachedFilesText = std::move(attachments.text);
                // After any the request already carries.
                std::move(attachments.media.begin(), attachments.media.end(), std::back_inserter(request.attachments));
                startExchange(std::move(request), channel, receivers, cancellable);
            } catch (const std::exception& error) {
                report(channel, receivers,
                       CommunicationCallbackData::failure(role, std::string("Cannot read the attached files: ") +
                                                                    error.what()));
            }
        },
        [&](const std::system_error& error) {
            report(channel, receivers,
                   CommunicationCallbackData::failure(role, std::string("Cannot start the request: ") + error.what()));
        });
}

} // namespace

RoleRequests::RoleRequests(WorkerChannel& channel) : channel(channel) {}

void RoleRequests::start(AiRole role, const std::string& modelName, CommunicationRequestData request,
                         std::vector<SelectedFileInfo> attachedFiles) {
    // A request still running for the role is replaced; it must not go on unseen.
    stop(role);
    Running& request_ = running[static_cast<std::size_t>(role)].emplace();
    request_.id = nextId++;
    request_.modelName = modelName;
    request_.started = Clock::now();
    request_.cancellable.reset(g_cancellable_new(), g_object_unref);
    const std::uint64_t id = request_.id;

    Receivers receivers;
    receivers.fileReports = [this](std::vector<FileReadReport> reports) { signalFileReports.emit(std::move(reports)); };
    receivers.result = [this, role, id](CommunicationCallbackData result) { finish(role, id, std::move(result)); };
    if (roleTraits(role).modelType == ModelType::Text) {
        receivers.piece = [this, role, id](std::string output, std::string addition) {
            if (isCurrent(role, id)) {
                signalPiece.emit(role, output, addition);
            }
        };
    }
    const auto shared = std::make_shared<const Receivers>(std::move(receivers));
    const auto roleOfRequest = request.aiRole;
    try {
        launch(std::move(request), std::move(attachedFiles), channel.sender(), shared, request_.cancellable);
    } catch (const std::exception& error) {
        // Shown like any failed request.
        channel.post([shared, result = CommunicationCallbackData::failure(roleOfRequest, error.what())]() mutable {
            shared->result(std::move(result));
        });
    }
}

bool RoleRequests::isCurrent(AiRole role, std::uint64_t id) const {
    const auto& request = running[static_cast<std::size_t>(role)];
    return request && request->id == id;
}

void RoleRequests::finish(AiRole role, std::uint64_t id, CommunicationCallbackData result) {
    if (!isCurrent(role, id)) {
        // Stopped after its worker last looked: the file it wrote goes too.
        if (!result.filePath.empty()) {
            g_unlink(result.filePath.c_str());
        }
        return;
    }
    running[static_cast<std::size_t>(role)].reset();
    signalFinished.emit(role, std::move(result));
}

bool RoleRequests::stop(AiRole role) {
    auto& request = running[static_cast<std::size_t>(role)];
    if (!request) {
        return false;
    }
    g_cancellable_cancel(request->cancellable.get());
    request.reset();
    return true;
}

void RoleRequests::stopAll() {
    for (auto& request : running) {
        if (request) {
            g_cancellable_cancel(request->cancellable.get());
            request.reset();
        }
    }
}

const RoleRequests::Running* RoleRequests::find(AiRole role) const {
    const auto& request = running[static_cast<std::size_t>(role)];
    return request ? &*request : nullptr;
}
