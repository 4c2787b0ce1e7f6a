/*
 * Checks parseIso against a table of timestamp strings. Valid strings must equal the expected UTC
 * QDateTime and write back to the same isoUtc text, and invalid ones must give no value. A string
 * without a zone suffix is read as local time.
 */
#include "model/iso_time.h"

#include <gtest/gtest.h>

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// The written form is read by a shortcut; it must agree with the general
// reading on every edge the general reading has.
TEST(IsoTime, ReadsTheWrittenFormAsTheGeneralFormDoes) {
    // Covers a lower-case z, two and four fraction digits with the fourth dropped, and a +07:00
    // offset moved to UTC. Also covers 24:00 rolling into the next day, leap days, out-of-range
    // fields, a trailing newline, a wrong separator and a non-digit.
    const struct {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2026-01-05T02:03:07.045Z", utc(2026, 1, 5, 2, 3, 7, 45)},
        {"2026-01-05T02:03:07.045z", utc(2026, 1, 5, 2, 3, 7, 45)},
        {"2026-01-05T02:03:07.04Z", utc(2026, 1, 5, 2, 3, 7, 40)},
        {"2026-01-05T02:03:07.0456Z", utc(2026, 1, 5, 2, 3, 7, 45)},
        {"2026-01-05T09:03:07.045+07:00", utc(2026, 1, 5, 2, 3, 7, 45)},
        {"2026-01-05T24:00:00.000Z", utc(2026, 1, 6, 0, 0, 0, 0)},
        {"2024-02-29T00:00:00.000Z", utc(2024, 2, 29, 0, 0, 0, 0)},
        {"2026-02-29T00:00:00.000Z", std::nullopt},
        {"2026-13-01T00:00:00.000Z", std::nullopt},
        {"2026-01-05T25:00:00.000Z", std::nullopt},
        {"2026-01-05T02:60:00.000Z", std::nullopt},
        {"2026-01-05T02:03:60.000Z", std::nullopt},
        {"2026-01-05T02:03:07.045Z\n", std::nullopt},
        {"2026-01-05X02:03:07.045Z", std::nullopt},
        {"2026-01-05T02:03:07.04aZ", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = parseIso(QString::fromLatin1(c.text));
        EXPECT_EQ(read, c.expected) << c.text;
        if (read && c.expected) {
            // Equal instants are also compared in written form, so formatting agrees with parsing.
            EXPECT_EQ(isoUtc(*read), isoUtc(*c.expected)) << c.text;
        }
    }
    const auto local = parseIso(QStringLiteral("2026-01-05T02:03:07.045"));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(*local, QDateTime(QDate(2026, 1, 5), QTime(2, 3, 7, 45), Qt::LocalTime));
}

} // namespace
