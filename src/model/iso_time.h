#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The one writer of record times: UTC, milliseconds, trailing "Z".
QString isoUtc(const QDateTime& time);

// Reads any ISO-8601 date-time (date alone, "T" or blank before the time,
// optional seconds and fraction, "Z" or an offset; no zone means local time).
std::optional<QDateTime> parseIso(const QString& text);

// The current time in UTC.
QDateTime utcNow();
