#pragma once

#include <QDateTime>
#include <cstdint>
#include <optional>
#include <vector>

// How fast shops answer: samples are whole seconds of replies sent in working
// hours.

// The truncated mean of the samples; none for no samples.
std::optional<std::int64_t> averageSeconds(const std::vector<int>& samples);

// True when openHour <= the local hour of time < closeHour.
bool isWorkingHour(const QDateTime& time, int closeHour, int openHour);

// Whole seconds from sentAt to repliedAt when the message came in working hours
// and the reply is not earlier; none otherwise.
std::optional<std::int64_t> inHoursDelay(const QDateTime& sentAt, int closeHour, int openHour,
                                         const QDateTime& repliedAt);
