#pragma once

#include <functional>
#include <system_error>

// Runs job on a detached thread of its own and returns at once. The job gets everything it needs by value: the
// caller may be gone by the time it runs.
//
// When no thread can be had (the system is out of threads or memory), job is destroyed without running and
// whenNoThread runs at once, on the caller's thread, with the reason, so the caller decides what happens instead:
// do the work here, report a failure, do without, or pass the error on by throwing it.
void startWorkerThread(std::function<void()> job, const std::function<void(const std::system_error&)>& whenNoThread);
