// The hand-off to the UI thread behind every control call made on another thread,
// in a form that needs no allocation: the caller's callable is run in place while
// the caller waits. On the UI thread, and before the UI exists, it runs at once.
#pragma once

#include <type_traits>
#include <utility>

namespace platform::ui::detail {

// Runs invoke(context) on the UI thread as one step, while the caller waits: no
// other call or message is handled in the middle of it. A failure it throws comes
// back to the caller.
void RunOnUi(void (*invoke)(void*), void* context);

// Starts the hand-off; called once by InitializeControls on the UI thread.
void StartUiThread();

// Runs function on the UI thread as one step and returns its result.
template<typename Function>
auto OnUi(Function&& function) -> decltype(function())
{
    using Result = decltype(function());
    if constexpr (std::is_void_v<Result>) {
        using Callable = std::remove_reference_t<Function>;
        RunOnUi([](void* callable) { (*static_cast<Callable*>(callable))(); }, &function);
    } else {
        Result result {};
        auto step = [&] { result = function(); };
        RunOnUi([](void* callable) { (*static_cast<decltype(step)*>(callable))(); }, &step);
        return result;
    }
}

}
