// Parking threads that have nothing to do, each on a semaphore of its own.
//
// DESIGN: a parked thread puts itself into a free place of a fixed table (a
// compare-and-swap from empty to itself) and waits on its own semaphore; a waker
// takes a thread out of its place (a compare-and-swap from it to empty) and
// releases that thread's semaphore. No lock is shared and nothing spins: each
// thread is woken alone, by one release. A thread whose wait runs out takes itself
// out of its place; when a waker has taken it out first, the release is on its way
// and the thread waits for it.
#include "platform/process/Process.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::process {

namespace {

constexpr std::size_t ParkingPlaces = 1024;

// A semaphore of one thread, on the futex itself: the standard's semaphores spin and
// yield before they sleep, which costs a parked thread's neighbours system calls.
struct ParkedThread {
    std::atomic<std::uint32_t> Released { 0 };

    void Release()
    {
        Released.store(1, std::memory_order_release);
        syscall(SYS_futex, &Released, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }

    // Takes the release, waiting until the deadline at most; false when none came.
    bool Take(std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            std::uint32_t released = 1;
            if (Released.compare_exchange_strong(released, 0, std::memory_order_acquire))
                return true;
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero())
                return false;
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
            const timespec wait { static_cast<time_t>(seconds.count()),
                static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count()) };
            // Sleeps only while nothing has been released; a release in between
            // makes it return at once.
            syscall(SYS_futex, &Released, FUTEX_WAIT_PRIVATE, 0, &wait, nullptr, 0);
        }
    }
};

std::array<std::atomic<ParkedThread*>, ParkingPlaces> Places {};
// How many places are taken, so that a waker with nobody to wake looks at none.
std::atomic<std::size_t> Parked { 0 };
// Where the next search for a place begins, spreading the threads over the table.
std::atomic<std::size_t> NextPlace { 0 };

ParkedThread& ThisThread()
{
    thread_local ParkedThread self;
    return self;
}

// Takes a free place; its index, or ParkingPlaces when every place is taken.
std::size_t TakePlace(ParkedThread* self)
{
    const std::size_t start = NextPlace.fetch_add(1, std::memory_order_relaxed);
    for (std::size_t i = 0; i < ParkingPlaces; ++i) {
        const std::size_t place = (start + i) % ParkingPlaces;
        ParkedThread* empty = nullptr;
        if (Places[place].compare_exchange_strong(empty, self, std::memory_order_acq_rel))
            return place;
    }
    return ParkingPlaces;
}

}

ParkOutcome ParkThisThread(std::chrono::milliseconds limit)
{
    ParkedThread* self = &ThisThread();
    // Counted before it can be found, so that a waker that finds it never takes the
    // count below zero.
    Parked.fetch_add(1, std::memory_order_release);
    const std::size_t place = TakePlace(self);
    if (place == ParkingPlaces) {
        Parked.fetch_sub(1, std::memory_order_relaxed);
        return ParkOutcome::NoRoom;
    }
    if (self->Take(std::chrono::steady_clock::now() + limit))
        return ParkOutcome::Woken;
    ParkedThread* expected = self;
    if (Places[place].compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) {
        Parked.fetch_sub(1, std::memory_order_relaxed);
        return ParkOutcome::TimedOut;
    }
    // A waker took this thread out of its place just now: its release comes.
    (void)self->Take(std::chrono::steady_clock::time_point::max());
    return ParkOutcome::Woken;
}

bool WakeParkedThread()
{
    if (Parked.load(std::memory_order_acquire) == 0)
        return false;
    const std::size_t start = NextPlace.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < ParkingPlaces; ++i) {
        std::atomic<ParkedThread*>& place = Places[(start + ParkingPlaces - 1 - i) % ParkingPlaces];
        ParkedThread* parked = place.load(std::memory_order_acquire);
        if (parked && place.compare_exchange_strong(parked, nullptr, std::memory_order_acq_rel)) {
            Parked.fetch_sub(1, std::memory_order_relaxed);
            parked->Release();
            return true;
        }
    }
    return false;
}

}
