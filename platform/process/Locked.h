// A value that is only reached through a short lock: no access without the lock is
// possible, and callers copy out what they need and work unlocked.
#pragma once

#include <mutex>
#include <utility>

namespace platform::process {

template<typename T>
class Locked {
public:
    Locked() = default;
    explicit Locked(T value)
        : value_(std::move(value))
    {
    }

    // Runs action with the value under the lock. The action must do no I/O.
    template<typename Action>
    decltype(auto) WithLocked(Action&& action)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return std::forward<Action>(action)(value_);
    }

    T Copy()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return value_;
    }

    void Replace(const T& value)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        value_ = value;
    }

private:
    std::mutex mutex_;
    T value_ {};
};

}
