#pragma once

#include "model/json_text.h"

#include <QString>

// The developer trace: one NDJSON line per call, appended to the file that the
// setting MIVO_TRACE names; nothing is written without it. Never fails outward.
// Whether the trace is being written, for callers whose data costs work to gather.
bool debugLogOn();

void debugLog(const QString& location, const QString& message, const Json& data,
              const QString& hypothesisId);

// The trace line itself, for a given time in milliseconds since 1970 UTC.
std::string debugLine(qint64 timestampMs, const QString& location, const QString& message,
                      const Json& data, const QString& hypothesisId);
