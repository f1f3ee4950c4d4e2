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

struct Work {
    ThreadEntry Entry;
    void* Argument;
};

struct ThreadPool {
    std::mutex Lock;
    std::condition_variable WorkArrived;
    std::deque<Work> Waiting; // Guarded by Lock: handed over, not yet taken.
    std::size_t IdleThreads = 0; // Guarded by Lock: threads waiting for work.
};

// Never destroyed: idle threads may still wait on it while the process ends.
ThreadPool& Pool()
{
    static ThreadPool* pool = new ThreadPool;
    return *pool;
}

// Runs the first piece of work, then whatever is handed over until it has been
// idle for the whole lifetime.
void RunThread(Work work)
{
    ThreadPool& pool = Pool();
    for (;;) {
        work.Entry(work.Argument);
        std::unique_lock lock(pool.Lock);
        ++pool.IdleThreads;
        bool handed = pool.WorkArrived.wait_for(lock, IdleLifetime, [&pool] { return !pool.Waiting.empty(); });
        --pool.IdleThreads;
        if (!handed)
            return;
        work = pool.Waiting.front();
        pool.Waiting.pop_front();
    }
}

// Hands the work to an idle thread; false when no thread is idle to take it.
bool HandToIdleThread(const Work& work)
{
    ThreadPool& pool = Pool();
    std::lock_guard lock(pool.Lock);
    // Work already waiting has its own idle thread coming; only one left over
    // may take this.
    if (pool.IdleThreads <= pool.Waiting.size())
        return false;
    pool.Waiting.push_back(work);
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
