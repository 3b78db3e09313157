/*
 * Starts a job on a detached thread and hands a failed start to the caller's handler.
 */
#include "config/WorkerThread.h"

#include <thread>
#include <utility>

void startWorkerThread(std::function<void()> job, const std::function<void(const std::system_error&)>& whenNoThread) {
    try {
        std::thread(std::move(job)).detach();
    } catch (const std::system_error& error) {
        whenNoThread(error);
    }
}
