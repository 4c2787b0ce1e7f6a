#pragma once

#include <utility>

// Sole owner of one C library handle: freed exactly once, by `Free`, when the
// owner goes; moved, never copied.
template <typename T, auto Free> class CHandle {
public:
    CHandle() = default;
    explicit CHandle(T handle)
        : handle_(handle) {}
    CHandle(CHandle&& other) noexcept
        : handle_(std::exchange(other.handle_, T{})) {}
    CHandle& operator=(CHandle&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.handle_, T{}));
        return *this;
    }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    ~CHandle() { reset(); }

    T get() const { return handle_; }
    explicit operator bool() const { return handle_ != T{}; }
    void reset(T handle = T{}) {
        if (handle_ != T{})
            Free(handle_);
        handle_ = handle;
    }

private:
    T handle_{};
};
