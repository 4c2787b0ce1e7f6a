#pragma once

#include <chrono>
#include <deque>

// How many messages of one kind one connection may send in a sliding window
// of time.
class SayWindow {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kMaxSays = 20;
    static constexpr std::chrono::seconds kWindow{10};

    explicit SayWindow(int most = kMaxSays, std::chrono::seconds window = kWindow);

    // True, and counted, when a message at `now` stays within the limit.
    bool allows(Clock::time_point now);

private:
    int most_;
    std::chrono::seconds window_;
    std::deque<Clock::time_point> recent_;
};
