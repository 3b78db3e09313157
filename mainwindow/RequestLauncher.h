#pragma once

#include "communication/CommunicationData.h"
#include "mainwindow/AttachmentText.h"
#include "mainwindow/SelectedFileInfo.h"
#include "mainwindow/WorkerChannel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where one request reports, on the main loop (through the channel it was launched with).
struct RequestReceivers {
    std::function<void(std::vector<FileReadReport>)> fileReports;
    std::function<void(CommunicationCallbackData)> result;
    // The text a streamed answer gains, as it arrives; empty: the answer comes whole, with the result.
    std::function<void(std::string outputAppend, std::string additionAppend)> partial;
};

// Starts one request whose reports go through the channel. With attached files, a thread of its own first reads
// them into the request's attachment text (reporting each file's outcome) and then starts the request, so large
// files never hold up the caller. A request whose channel is closed by then is not sent. The cancellable (or,
// without one, the channel's) ends its HTTP exchange. Every launch ends with exactly one result (unless the
// channel is closed), failures included.
void launchCommunication(CommunicationRequestData request, std::vector<SelectedFileInfo> attachedFiles,
                         WorkerChannel::Sender channel, RequestReceivers receivers,
                         std::shared_ptr<GCancellable> cancellable = {});
