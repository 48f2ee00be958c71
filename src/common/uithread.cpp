// Blocking hand-over of a step to the UI thread, with a cancel for orderly shutdown.
#include "common/uithread.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace {

struct PendingStep {
    std::function<void()> step;
    std::mutex mutex;
    std::condition_variable finished;
    bool started = false;
    bool done = false;
    bool abandoned = false;
    std::exception_ptr error;
};

}  // namespace

bool RunOnUiThreadAndWait(std::function<void()> step, const std::atomic<bool>* cancel) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        step();
        return true;
    }
    auto pending = std::make_shared<PendingStep>();
    pending->step = std::move(step);
    QMetaObject::invokeMethod(
        app,
        [pending] {
            {
                std::lock_guard lock(pending->mutex);
                if (pending->abandoned) return;
                pending->started = true;
            }
            // What the step throws goes back to the waiting worker: an exception must never
            // leave a queued call into the event loop.
            std::exception_ptr error;
            try {
                pending->step();
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(pending->mutex);
            pending->error = error;
            pending->done = true;
            pending->finished.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(pending->mutex);
    while (!pending->done) {
        // A step already running is always waited for: it ends on its own.
        if (cancel && cancel->load() && !pending->started) {
            pending->abandoned = true;
            return false;
        }
        pending->finished.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (pending->error) std::rethrow_exception(pending->error);
    return true;
}
