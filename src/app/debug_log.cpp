/*
 * Builds and appends developer trace lines. debugLine turns one event into a JSON object followed
 * by a newline. debugLog takes the path from MIVO_TRACE, creates its folder, stamps the time and
 * appends the line, opening the file anew on each call.
 */
#include "app/debug_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

std::string debugLine(qint64 timestampMs, const QString& location, const QString& message,
                      const Json& data, const QString& hypothesisId) {
    // Data that is not a JSON object is written as an empty object.
    Json line{{"sessionId", "3c7c95"},
              {"timestamp", timestampMs},
              {"location", toStd(location)},
              {"message", toStd(message)},
              {"data", data.is_object() ? data : Json::object()},
              {"hypothesisId", toStd(hypothesisId)},
              {"runId", "post-fix"}};
    return dumpJson(line) + "\n";
}

bool debugLogOn() {
    return !qEnvironmentVariable("MIVO_TRACE").isEmpty();
}

void debugLog(const QString& location, const QString& message, const Json& data,
              const QString& hypothesisId) {
    try {
        const QString path = qEnvironmentVariable("MIVO_TRACE");
        if (path.isEmpty())
            return;
        QDir().mkpath(QFileInfo(path).absolutePath());
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        // Rounds toward negative infinity, unlike plain division: -1500 microseconds gives
        // (-2499)/1000 = -2 milliseconds rather than -1.
        const qint64 ms = micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
        const std::string line = debugLine(ms, location, message, data, hypothesisId);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(line.data(), qint64(line.size()));
    } catch (...) {
        // The trace never disturbs its caller.
    }
}
