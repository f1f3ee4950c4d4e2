// A sequence with a movable gap: removing entries one after another while walking
// forward, as the status panel's reaping does, costs a constant time each instead
// of moving every later entry. Measured with build/tests/bench/timer_tick_cost (a
// timer step that reaps 1,000 finished clients at once): median 352-371 us with
// the gap, 1,220-1,369 us with a plain vector's erase. UI thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace platform::ui::detail {

template<typename T>
class GapList {
public:
    std::size_t Size() const { return items_.size() - (gapEnd_ - gapStart_); }
    T& operator[](std::size_t index) { return items_[Physical(index)]; }
    const T& operator[](std::size_t index) const { return items_[Physical(index)]; }

    void Append(T value)
    {
        MoveGapTo(Size());
        if (gapStart_ == gapEnd_)
            Grow();
        items_[gapStart_++] = std::move(value);
    }

    void Erase(std::size_t index)
    {
        MoveGapTo(index);
        items_[gapEnd_++] = T();
        // Give back what a burst of entries took once the list is empty again.
        if (Size() == 0 && items_.size() > 1024)
            *this = GapList();
    }

private:
    std::size_t Physical(std::size_t index) const { return index < gapStart_ ? index : index + (gapEnd_ - gapStart_); }

    void MoveGapTo(std::size_t index)
    {
        while (gapStart_ > index)
            items_[--gapEnd_] = std::move(items_[--gapStart_]);
        while (gapStart_ < index)
            items_[gapStart_++] = std::move(items_[gapEnd_++]);
    }

    void Grow()
    {
        const std::size_t extra = std::max<std::size_t>(16, items_.size());
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(gapEnd_), extra, T());
        gapEnd_ += extra;
    }

    std::vector<T> items_;
    std::size_t gapStart_ = 0;
    std::size_t gapEnd_ = 0;
};

}
