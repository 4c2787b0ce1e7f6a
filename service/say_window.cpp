/*
 * Keeps the send times that fall within the window and drops those at least a window old before
 * each check.
 */
#include "say_window.h"

SayWindow::SayWindow(int most, std::chrono::seconds window)
    : most_(most)
    , window_(window) {}

bool SayWindow::allows(Clock::time_point now) {
    while (!recent_.empty() && now - recent_.front() >= window_)
        recent_.pop_front();
    if (recent_.size() >= size_t(most_))
        return false;
    recent_.push_back(now);
    return true;
}
