#pragma once

#include <coroutine>
#include <vector>

// Coroutines parked until something they wait for changes. They are resumed
// later from the event loop, never inside the transport's own callbacks, so a
// woken reader may write or close freely; each re-checks what it waits for.
class WakeList {
public:
    struct Awaiter {
        WakeList& list;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { list.waiters_.push_back(handle); }
        void await_resume() const noexcept {}
    };

    Awaiter wait() { return Awaiter{*this}; }
    void wakeAll();

private:
    std::vector<std::coroutine_handle<>> waiters_;
};
