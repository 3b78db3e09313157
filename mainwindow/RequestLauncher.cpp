/*
 * Starts a request, on a thread of its own when attached files must be read first, and carries
 * what it reports back through the worker channel. launchCommunication puts the receivers in
 * shared ownership, since the worker's callbacks and the posted functions outlive the call.
 * startWorker wires partial and final answers to the channel, and report() wraps each result so
 * that its file does not outlive a failed delivery.
 */
#include "mainwindow/RequestLauncher.h"

#include "communication/AppCommunication.h"

#include <glib/gstdio.h>

#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace {

using Receivers = std::shared_ptr<const RequestReceivers>;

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

void report(const WorkerChannel::Sender& channel, const Receivers& receivers, CommunicationCallbackData result) {
    // Shared, so copies of the posted function refer to one result and its file is deleted only
    // when the last copy goes.
    const auto onItsWay = std::make_shared<ResultOnItsWay>(std::move(result));
    // Taking the result out leaves an empty filePath behind, so the destructor deletes nothing and
    // the file is the receiver's from here on.
    channel.post([receivers, onItsWay]() { receivers->result(std::exchange(onItsWay->result, {})); });
}

void startWorker(CommunicationRequestData request, const WorkerChannel::Sender& channel, const Receivers& receivers,
                 const std::shared_ptr<GCancellable>& cancellable) {
    CommunicationPartialCallback onPartial;
    if (receivers->partial) {
        onPartial = [channel, receivers](AiRole, std::string_view output, std::string_view addition) {
            // The views are copied into strings because the posted function runs after this
            // callback has returned.
            channel.post([receivers, output = std::string(output), addition = std::string(addition)]() mutable {
                receivers->partial(std::move(output), std::move(addition));
            });
        };
    }
    // The worker holds the channel, never the window: a result for a window that is gone is dropped there.
    AppCommunication::start(std::make_unique<AppCommunication>(
        std::move(request),
        [channel, receivers](const CommunicationCallbackData& result) { report(channel, receivers, result); },
        cancellable ? cancellable.get() : channel.cancellable(), std::move(onPartial)));
}

} // namespace

void launchCommunication(CommunicationRequestData request, std::vector<SelectedFileInfo> attachedFiles,
                         WorkerChannel::Sender channel, RequestReceivers receivers,
                         std::shared_ptr<GCancellable> cancellable) {
    const auto shared = std::make_shared<const RequestReceivers>(std::move(receivers));
    if (attachedFiles.empty()) {
        request.attachedFilesText.clear();
        startWorker(std::move(request), channel, shared, cancellable);
        return;
    }
    // Copied now, because the request is moved into the thread while both failure reports still
    // need the role.
    const AiRole role = request.aiRole;
    try {
        std::thread([request = std::move(request), files = std::move(attachedFiles), channel, shared, role,
                     cancellable]() mutable {
            try {
                AttachmentText attachments = buildAttachmentText(files);
                const bool open = channel.post([shared, reports = std::move(attachments.reports)]() mutable {
                    shared->fileReports(std::move(reports));
                });
                // A closed channel ends the work here, before anything is sent.
                if (!open) {
                    return;
                }
                request.attachedFilesText = std::move(attachments.text);
                startWorker(std::move(request), channel, shared, cancellable);
            } catch (const std::exception& error) {
                report(channel, shared,
                       CommunicationCallbackData::failure(role, std::string("Cannot read the attached files: ") +
                                                                    error.what()));
            }
        }).detach();
    } catch (const std::system_error& error) {
        // Thrown when no thread can be created; it becomes a failed result, so the caller still
        // gets its answer.
        report(channel, shared,
               CommunicationCallbackData::failure(role, std::string("Cannot start the request: ") + error.what()));
    }
}
