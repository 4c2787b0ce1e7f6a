#pragma once

#include <QString>
#include <cstdint>

// The "mivo-fare/2" text a fare proof is made over: eight lines, each ended by
// a line feed.
QString fareBody(const QString& cardId, std::int64_t fare, std::int64_t hours, const QString& kind,
                 std::int64_t meters, std::int64_t minutes, const QString& vehicle);

// SHA-256 of the text's UTF-8 bytes in lowercase hex. No key: it shows that a
// fare or trip was changed, not who issued it.
QString fareProof(const QString& text);
