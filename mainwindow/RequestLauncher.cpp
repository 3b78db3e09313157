#include "mainwindow/RequestLauncher.h"

#include "communication/AppCommunication.h"
#include "mainwindow/AttachmentText.h"

#include <exception>
#include <string>
#include <system_error>
#include <thread>

namespace {

void startWorker(CommunicationRequestData request, const std::shared_ptr<ResultQueue>& queue) {
    // The worker holds the queue, never the window: a result for a window that is gone is dropped there.
    AppCommunication::start(std::make_unique<AppCommunication>(
        std::move(request), [queue](const CommunicationCallbackData& result) { queue->pushResult(result); }));
}

CommunicationCallbackData failure(const std::string& role, const std::string& message) {
    return CommunicationCallbackData::failure(role, message);
}

} // namespace

void launchCommunication(CommunicationRequestData request, std::vector<SelectedFileInfo> attachedFiles,
                         std::shared_ptr<ResultQueue> queue) {
    if (attachedFiles.empty()) {
        request.attachedFilesText.clear();
        startWorker(std::move(request), queue);
        return;
    }
    const std::string role = request.aiRole;
    try {
        std::thread([request = std::move(request), files = std::move(attachedFiles), queue, role]() mutable {
            try {
                AttachmentText attachments = buildAttachmentText(files);
                if (!queue->pushFileReports(std::move(attachments.reports))) {
                    return;
                }
                request.attachedFilesText = std::move(attachments.text);
                startWorker(std::move(request), queue);
            } catch (const std::exception& error) {
                queue->pushResult(failure(role, std::string("Cannot read the attached files: ") + error.what()));
            }
        }).detach();
    } catch (const std::system_error& error) {
        queue->pushResult(failure(role, std::string("Cannot start the request: ") + error.what()));
    }
}
