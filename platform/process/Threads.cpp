// Starting detached threads, with finished threads kept for a while to run the
// next piece of work.
//
// DESIGN: a server that starts a thread for every connection spends most of the
// time of its accepting thread creating threads. So a thread whose work is done
// waits a few seconds as an idle thread; StartThread hands new work to an idle
// thread when there is one (a queue under one mutex, one wake-up) and creates a
// thread only when there is none. An idle thread that gets no work in that time
// ends, so a burst's threads and their memory go again. Every hand-off goes through
// std primitives; nothing waits for a thread to end.
#include "platform/process/Process.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace platform::process {

namespace {

// How long a finished thread waits for more work before it ends.
constexpr auto IdleLifetime = std::chrono::seconds(5);
// How long, and how many at a time, finished threads look for work before sleeping.
constexpr auto LookingTime = std::chrono::microseconds(50);
constexpr std::size_t MaxLooking = 2;

struct Work {
    ThreadEntry Entry;
    void* Argument;
};

struct ThreadPool {
    std::mutex Lock;
    std::condition_variable WorkArrived;
    std::deque<Work> Waiting; // Guarded by Lock: handed over, not yet taken.
    std::size_t IdleThreads = 0; // Guarded by Lock: threads asleep, waiting for work.
    std::size_t Looking = 0; // Guarded by Lock: threads awake, looking for work.
    std::atomic<std::size_t> WaitingCount { 0 }; // Waiting's size, for the lookers.
};

// Never destroyed: idle threads may still wait on it while the process ends.
ThreadPool& Pool()
{
    static ThreadPool* pool = new ThreadPool;
    return *pool;
}

bool TakeWaiting(ThreadPool& pool, Work& work)
{
    if (pool.Waiting.empty())
        return false;
    work = pool.Waiting.front();
    pool.Waiting.pop_front();
    pool.WaitingCount.store(pool.Waiting.size(), std::memory_order_relaxed);
    return true;
}

// Looks for work without sleeping for a short while; false when none came.
bool LookForWork(ThreadPool& pool, std::unique_lock<std::mutex>& lock, Work& work)
{
    if (pool.Looking >= MaxLooking)
        return false;
    ++pool.Looking;
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + LookingTime;
    bool found = false;
    while (!found && std::chrono::steady_clock::now() < until) {
        if (pool.WaitingCount.load(std::memory_order_relaxed) == 0)
            continue;
        std::lock_guard guard(pool.Lock);
        found = TakeWaiting(pool, work);
    }
    lock.lock();
    --pool.Looking;
    return found || TakeWaiting(pool, work);
}

// Runs the first piece of work, then whatever is handed over until it has been
// idle for the whole lifetime.
void RunThread(Work work)
{
    ThreadPool& pool = Pool();
    for (;;) {
        work.Entry(work.Argument);
        std::unique_lock lock(pool.Lock);
        if (TakeWaiting(pool, work) || LookForWork(pool, lock, work))
            continue;
        ++pool.IdleThreads;
        bool handed = pool.WorkArrived.wait_for(lock, IdleLifetime, [&pool] { return !pool.Waiting.empty(); });
        --pool.IdleThreads;
        if (!handed)
            return;
        TakeWaiting(pool, work);
    }
}

// Hands the work to an idle thread; false when no thread is idle to take it.
bool HandToIdleThread(const Work& work)
{
    ThreadPool& pool = Pool();
    std::lock_guard lock(pool.Lock);
    // Work already waiting has its own thread coming; only one left over may take
    // this.
    if (pool.IdleThreads + pool.Looking <= pool.Waiting.size())
        return false;
    pool.Waiting.push_back(work);
    pool.WaitingCount.store(pool.Waiting.size(), std::memory_order_relaxed);
    // A looking thread takes it without being woken; beyond them, a sleeper must.
    if (pool.Waiting.size() > pool.Looking)
        pool.WorkArrived.notify_one();
    return true;
}

}

bool StartThread(ThreadEntry entry, void* argument)
{
    const Work work { entry, argument };
    try {
        if (HandToIdleThread(work))
            return true;
        // Detached at once: nobody joins the server's threads, and the process ends
        // with _exit while they may still run.
        std::thread(RunThread, work).detach();
        return true;
    } catch (const std::exception&) {
        // std::system_error when the system has no thread to give, std::bad_alloc
        // for the thread's state or the queue.
        return false;
    }
}

}
