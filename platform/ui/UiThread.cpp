// The hand-off to the UI thread: control calls of other threads, which wait for
// their step, and posted steps, which do not.
//
// DESIGN: a request lives on its caller's stack: the block, a completion flag and a
// condition variable. Callers append requests to one queue under QueueLock and wake
// the UI thread through an eventfd that a QSocketNotifier watches; only the first
// request after a drain writes to it. The UI thread reads the eventfd, takes the
// whole queue under the lock, runs each block from the event loop (so never inside
// another UI operation), then sets the request's flag and notifies under the lock.
// A posted step lives on the heap instead, owns its block, and is freed by the UI
// thread once it has run; it shares the queue, so steps keep the order in which
// they were handed over. All hand-offs go through std primitives, which ThreadSanitizer sees; Qt only
// wakes the UI thread.
#include "platform/ui/UiThread.h"

#include "platform/ui/detail/UiCall.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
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
    // A posted step owns its block and nobody waits for it: the UI thread frees it.
    std::function<void()> PostedBlock;
};

// How long the UI thread keeps running queued steps before the event loop gets
// its turn.
constexpr auto DrainTurn = std::chrono::milliseconds(4);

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

// Takes the whole queue, or, when it is empty, marks that the next request must
// wake the UI thread again.
Request* TakeQueue()
{
    std::lock_guard lock(QueueLock);
    Request* request = QueueHead;
    QueueHead = QueueTail = nullptr;
    if (!request)
        WakePending = false;
    return request;
}

void RunQueue(Request* request)
{
    while (request) {
        // Read before Done: once Done is set, the caller may return and free it.
        Request* next = request->Next;
        RunRequest(request);
        if (request->PostedBlock) {
            delete request;
            request = next;
            continue;
        }
        std::lock_guard lock(QueueLock);
        request->Done = true;
        // Notified under the lock, so the caller cannot free the condition
        // variable before this call is over.
        request->Finished.notify_one();
        request = next;
    }
}

void WakeUiThread();

void DrainRequests()
{
    std::uint64_t wakes = 0;
    while (read(WakeDescriptor, &wakes, sizeof wakes) < 0 && errno == EINTR) { }
    // Under load the queue fills again while it runs: it is taken again and again,
    // and callers need not write the eventfd meanwhile, until it is found empty.
    // After a while the event loop gets its turn (timers, painting, the user's
    // input), and a wake-up written here brings the rest back at once.
    const auto deadline = std::chrono::steady_clock::now() + DrainTurn;
    while (Request* request = TakeQueue()) {
        RunQueue(request);
        if (std::chrono::steady_clock::now() >= deadline) {
            WakeUiThread();
            return;
        }
    }
}

void WakeUiThread()
{
    const std::uint64_t one = 1;
    while (write(WakeDescriptor, &one, sizeof one) < 0 && errno == EINTR) { }
}

// Appends the request; wakes the UI thread unless a wake-up is already on its way
// or the UI thread is still draining the queue.
// Returns with the lock held.
void Enqueue(std::unique_lock<std::mutex>& lock, Request& request)
{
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
}

void HandToUiThread(Request& request)
{
    std::unique_lock lock(QueueLock);
    Enqueue(lock, request);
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
        auto* notifier = new QSocketNotifier(WakeDescriptor, QSocketNotifier::Read, QCoreApplication::instance());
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

void PostStep(std::function<void()> block)
{
    if (!Started.load(std::memory_order_acquire)) {
        std::lock_guard lock(BeforeUiLock);
        block();
        return;
    }
    if (IsUiThread()) {
        block();
        return;
    }
    auto* request = new Request {};
    request->PostedBlock = std::move(block);
    request->Invoke = [](void* self) { static_cast<Request*>(self)->PostedBlock(); };
    request->Context = request;
    std::unique_lock lock(QueueLock);
    Enqueue(lock, *request);
}

bool IsUiThread()
{
    return UiThreadId.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

}
