#include "say_window.h"

bool SayWindow::allows(Clock::time_point now) {
    while (!recent_.empty() && now - recent_.front() >= kWindow)
        recent_.pop_front();
    if (recent_.size() >= size_t(kMaxSays))
        return false;
    recent_.push_back(now);
    return true;
}
