#pragma once

#include <chrono>
#include <deque>

// How many says one connection may make in a sliding window of time.
class SayWindow {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kMaxSays = 20;
    static constexpr std::chrono::seconds kWindow{10};

    // True, and counted, when a say at `now` stays within the limit.
    bool allows(Clock::time_point now);

private:
    std::deque<Clock::time_point> recent_;
};
