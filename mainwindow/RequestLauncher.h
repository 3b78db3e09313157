#pragma once

#include "communication/CommunicationData.h"
#include "mainwindow/AttachmentText.h"
#include "mainwindow/SelectedFileInfo.h"
#include "mainwindow/WorkerChannel.h"

#include <functional>
#include <vector>

// Where one request reports, on the main loop (through the channel it was launched with).
struct RequestReceivers {
    std::function<void(std::vector<FileReadReport>)> fileReports;
    std::function<void(CommunicationCallbackData)> result;
};

// Starts one request whose reports go through the channel. With attached files, a thread of its own first reads
// them into the request's attachment text (reporting each file's outcome) and then starts the request, so large
// files never hold up the caller. A request whose channel is closed by then is not sent; closing the channel
// also cancels its HTTP exchange. Every launch ends with exactly one result (unless the channel is closed),
// failures included.
void launchCommunication(CommunicationRequestData request, std::vector<SelectedFileInfo> attachedFiles,
                         WorkerChannel::Sender channel, RequestReceivers receivers);
