#pragma once

#include "communication/CommunicationData.h"
#include "mainwindow/ResultQueue.h"
#include "mainwindow/SelectedFileInfo.h"

#include <memory>
#include <vector>

// Starts one request whose result goes into the queue. With attached files, a thread of its own first reads
// them into the request's attachment text (reporting each file's outcome to the queue) and then starts the
// request, so large files never hold up the caller. A request whose queue is closed by then is not sent.
// Every launch ends with exactly one result in the queue (unless it is closed), failures included.
void launchCommunication(CommunicationRequestData request, std::vector<SelectedFileInfo> attachedFiles,
                         std::shared_ptr<ResultQueue> queue);
