// Runs a step on the UI thread and waits for it: how worker threads hand over notifications.
#pragma once

#include <atomic>
#include <functional>

// Runs `step` on the application's main thread and returns when it has run, so the
// worker's notifications keep their order. Runs inline when called on the main thread or
// when there is no application object (unit tests). When `cancel` becomes true while the
// step is still queued, the step is dropped and the call returns false at once: a worker
// that is being stopped never waits on a UI thread that is itself waiting for the worker.
// What the step throws is caught on the UI thread and thrown again to the caller.
bool RunOnUiThreadAndWait(std::function<void()> step, const std::atomic<bool>* cancel = nullptr);
