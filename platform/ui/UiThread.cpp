// RunAsOneStep: worker threads hand blocks to the UI thread and wait for them.
//
// DESIGN: a request lives on its caller's stack: the block, a completion flag and a
// condition variable. Callers append requests to one queue under QueueLock and wake
// the UI thread through an eventfd that a QSocketNotifier watches; only the first
// request after a drain writes to it. The UI thread reads the eventfd, takes the
// whole queue under the lock, runs each block from the event loop (so never inside
// another UI operation), then sets the request's flag and notifies under the lock.
// All hand-offs go through std primitives, which ThreadSanitizer sees; Qt only
// wakes the UI thread.
#include "platform/ui/UiThread.h"

#include "platform/ui/detail/UiCall.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace platform::ui {

namespace {

struct Request {
    void (*Invoke)(void*);
    void* Context;
    Request* Next = nullptr;
    bool Done = false; // Guarded by QueueLock.
    std::exception_ptr Failure;
    std::condition_variable Finished;
};

std::mutex QueueLock;
Request* QueueHead = nullptr; // Guarded by QueueLock.
Request* QueueTail = nullptr; // Guarded by QueueLock.
bool WakePending = false; // Guarded by QueueLock: the eventfd was written since the last drain.

int WakeDescriptor = -1; // Written once before Started is published.
std::atomic<bool> Started { false };
std::atomic<std::thread::id> UiThreadId {};

// Before the UI exists, blocks run on their callers one at a time; recursive, as a
// block may make further calls.
std::recursive_mutex BeforeUiLock;

void RunRequest(Request* request)
{
    try {
        request->Invoke(request->Context);
    } catch (...) {
        // The caller rethrows it; it must not unwind through Qt's event loop.
        request->Failure = std::current_exception();
    }
}

void DrainRequests()
{
    // Read the wake-up before taking the queue: a request queued after the take
    // then writes again, so no wake-up is lost.
    std::uint64_t wakes = 0;
    while (read(WakeDescriptor, &wakes, sizeof wakes) < 0 && errno == EINTR) { }
    Request* request = nullptr;
    {
        std::lock_guard lock(QueueLock);
        request = QueueHead;
        QueueHead = QueueTail = nullptr;
        WakePending = false;
    }
    while (request) {
        // Read before Done: once Done is set, the caller may return and free it.
        Request* next = request->Next;
        RunRequest(request);
        std::lock_guard lock(QueueLock);
        request->Done = true;
        // Notified under the lock, so the caller cannot free the condition
        // variable before this call is over.
        request->Finished.notify_one();
        request = next;
    }
}

void WakeUiThread()
{
    const std::uint64_t one = 1;
    while (write(WakeDescriptor, &one, sizeof one) < 0 && errno == EINTR) { }
}

void HandToUiThread(Request& request)
{
    std::unique_lock lock(QueueLock);
    if (QueueTail)
        QueueTail->Next = &request;
    else
        QueueHead = &request;
    QueueTail = &request;
    const bool wake = !WakePending;
    WakePending = true;
    if (wake) {
        lock.unlock();
        WakeUiThread();
        lock.lock();
    }
    request.Finished.wait(lock, [&request] { return request.Done; });
}

}

namespace detail {

void StartUiThread()
{
    if (Started.load(std::memory_order_acquire))
        return;
    WakeDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    UiThreadId.store(std::this_thread::get_id(), std::memory_order_relaxed);
    if (WakeDescriptor >= 0) {
        auto* notifier
            = new QSocketNotifier(WakeDescriptor, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, [] { DrainRequests(); });
    }
    // Published last: a caller that sees it finds the descriptor and the notifier ready.
    Started.store(WakeDescriptor >= 0, std::memory_order_release);
}

void RunOnUi(void (*invoke)(void*), void* context)
{
    if (!Started.load(std::memory_order_acquire)) {
        std::lock_guard lock(BeforeUiLock);
        invoke(context);
        return;
    }
    if (IsUiThread()) {
        invoke(context);
        return;
    }
    Request request {};
    request.Invoke = invoke;
    request.Context = context;
    HandToUiThread(request);
    if (request.Failure)
        std::rethrow_exception(request.Failure);
}

}

void RunAsOneStep(const std::function<void()>& block)
{
    detail::RunOnUi([](void* callable) { (*static_cast<const std::function<void()>*>(callable))(); },
        const_cast<std::function<void()>*>(&block));
}

bool IsUiThread()
{
    return UiThreadId.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

}
