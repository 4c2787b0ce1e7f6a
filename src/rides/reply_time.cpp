/*
 * Measures how fast shops reply. It tests whether a moment falls in working hours by local time,
 * gives the delay of one reply in whole seconds, and averages such delays.
 */
#include "rides/reply_time.h"

std::optional<std::int64_t> averageSeconds(const std::vector<int>& samples) {
    if (samples.empty())
        return std::nullopt;
    std::int64_t sum = 0;
    for (int s : samples)
        sum += s;
    // Integer division truncates: samples 3, 4 and 4 sum to 11 and give 3.
    return sum / std::int64_t(samples.size());
}

bool isWorkingHour(const QDateTime& time, int closeHour, int openHour) {
    const int hour = time.toLocalTime().time().hour();
    // The close hour is exclusive: with openHour 8 and closeHour 17, 16:59 counts and 17:00 does
    // not.
    return openHour <= hour && hour < closeHour;
}

std::optional<std::int64_t> inHoursDelay(const QDateTime& sentAt, int closeHour, int openHour,
                                         const QDateTime& repliedAt) {
    if (!isWorkingHour(sentAt, closeHour, openHour))
        return std::nullopt;
    // Milliseconds are truncated, so a reply 1999 ms later counts as 1 second.
    const std::int64_t seconds = sentAt.msecsTo(repliedAt) / 1000;
    if (seconds < 0)
        return std::nullopt;
    return seconds;
}
