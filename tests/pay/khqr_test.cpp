/*
 * Tests the building of payment QR texts. Khqr supplies the tag-length-value pieces, the CRC and
 * the full payload; QrFactory picks the format from the rail and reports failures as QrException
 * codes. The tests pin a worked payload, the CRC check value, field caps and non-ASCII filtering,
 * the omission of empty fields, the expiry stamps, the failure codes, the plain texts for cash and
 * generic rails and the market's table of rails. The small parser objects reads a payload back
 * into tag → value pairs, so single fields can be checked.
 */
#include "market/market_config.h"
#include "pay/khqr.h"
#include "pay/qr_factory.h"

#include <QMap>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A fixed creation time in milliseconds, so every generated text is repeatable.
constexpr qint64 kCreated = 1797255312000; // 2026-12-14 13:35:12 UTC

const QString kOrder = QStringLiteral("MIVO1214133512A1B2C3D4");

// A bank rail whose account varies; an empty or missing account drives the failure cases.
PaymentRail bankRail(std::optional<QString> account) {
    return PaymentRail{QStringLiteral("aba"),
                       QStringLiteral("ABA Pay"),
                       QStringLiteral("ABA Pay"),
                       RailKind::khqr,
                       account,
                       QStringLiteral("ABA Bank")};
}

// Top-level data objects of a payload, by tag.
QMap<QString, QString> objects(const QString& text) {
    QMap<QString, QString> found;
    // Each object is a two-character tag, a two-digit length and that many characters, so
    // "54042.50" reads as tag "54" with value "2.50". Parsing stops when fewer than four
    // characters remain, and a repeated tag keeps its last value.
    for (qsizetype at = 0; at + 4 <= text.size();) {
        const qsizetype length = text.mid(at + 2, 2).toInt();
        found.insert(text.mid(at, 2), text.mid(at + 4, length));
        at += 4 + length;
    }
    return found;
}

QString khqrText(const QString& city, const QString& note, const QString& bill,
                 const QString& label) {
    // Every text built here uses the same account and an amount of 2.5, so only city, note, bill
    // and label vary.
    return QrFactory::build(city, note, bill, bankRail(QStringLiteral("demo@abaa")), label, 2.5,
                            kCreated)
        .text;
}

TEST(Khqr, WorkedExample) {
    const QString expected = QStringLiteral(
        "00020101021229250009demo@abaa0208ABA Bank52045812530384054042.535802KH5904MIVO6010Phnom "
        "Penh62500122MIVO1214133512A1B2C3D40310Motorcycle0806gate "
        "3993400131797255312000011317972562120006304CF6C");
    // The direct generator and the rail-driven factory must give the same text for the same
    // inputs.
    EXPECT_EQ(Khqr::generate(QStringLiteral("ABA Bank"), QStringLiteral("demo@abaa"), kOrder,
                             QStringLiteral("Phnom Penh"), QStringLiteral("gate 3"),
                             QStringLiteral("Motorcycle"), 2.53, kCreated),
              expected);
    EXPECT_EQ(QrFactory::build(QStringLiteral("Phnom Penh"), QStringLiteral("gate 3"), kOrder,
                               bankRail(QStringLiteral("demo@abaa")), QStringLiteral("Motorcycle"),
                               2.53, kCreated)
                  .text,
              expected);
}

TEST(Khqr, CrcCheckValueAndSelfCheck) {
    // "123456789" is the usual CRC check input, so 29B1 fixes which CRC-16 variant is used.
    EXPECT_EQ(Khqr::crc16(QStringLiteral("123456789")), QStringLiteral("29B1"));
    const QString text = khqrText(QStringLiteral("Siem Reap"), QStringLiteral("x"), kOrder,
                                  QStringLiteral("Fish amok"));
    const QString body = text.left(text.size() - 4);
    // The checksum covers the body, including its own tag and length, and is written as four
    // uppercase hex digits.
    EXPECT_TRUE(body.endsWith(QStringLiteral("6304")));
    EXPECT_EQ(text.right(4), Khqr::crc16(body));
    EXPECT_EQ(text.right(4), text.right(4).toUpper());
}

TEST(Khqr, FieldFunctions) {
    EXPECT_EQ(Khqr::tlv(QStringLiteral("54"), QStringLiteral("2.50")), QStringLiteral("54042.50"));
    // Values are cut to 99 characters so the length fits two digits; 120 characters give length
    // 99.
    EXPECT_EQ(Khqr::tlv(QStringLiteral("08"), QString(120, QLatin1Char('a'))),
              QStringLiteral("0899") + QString(99, QLatin1Char('a')));
    // Amounts are rounded to two decimals; 2.125 is exact in binary and goes up to 2.13.
    EXPECT_EQ(Khqr::_amount(2.125), QStringLiteral("2.13"));
    EXPECT_EQ(Khqr::_amount(2), QStringLiteral("2.00"));
    // _ascii drops non-ASCII characters and trims the rest, leaving "gate 3".
    EXPECT_EQ(Khqr::_ascii(QStringLiteral(" ម្ហូប gate 3 ឆ្ងាញ់ ")), QStringLiteral("gate 3"));
    EXPECT_EQ(Khqr::_cap(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
    EXPECT_EQ(Khqr::_cap(QStringLiteral("ab"), 4), QStringLiteral("ab"));
}

TEST(Khqr, KhmerOnlyLabelAndNoteAreLeftOut) {
    const QString khmer = QStringLiteral("អាម៉ុកត្រី");
    // A Khmer-only label and note filter to nothing and are left out. With a bill, tag 62 holds
    // only the bill subfield of length 22; without one, tag 62 is gone while tag 99 remains.
    const auto withBill = objects(khqrText(QStringLiteral("Phnom Penh"), khmer, kOrder, khmer));
    EXPECT_EQ(withBill.value(QStringLiteral("62")), QStringLiteral("0122") + kOrder);
    const auto bare = objects(khqrText(QStringLiteral("Phnom Penh"), khmer, QString(), khmer));
    EXPECT_FALSE(bare.contains(QStringLiteral("62")));
    EXPECT_TRUE(bare.contains(QStringLiteral("99")));
}

TEST(Khqr, CapsAndExpiry) {
    const QString note = QStringLiteral("ម្ទេស ") + QString(40, QLatin1Char('n'));
    const auto found = objects(khqrText(QStringLiteral("Banteay Meanchey"), note, kOrder,
                                        QStringLiteral("Angkor Khmer kitchen, Old Market")));
    // The city is capped at 15 characters (16 → 15) and the label at 25; the note is capped at 25
    // after its Khmer word and space are dropped.
    EXPECT_EQ(found.value(QStringLiteral("60")), QStringLiteral("Banteay Meanche"));
    EXPECT_EQ(found.value(QStringLiteral("62")),
              QStringLiteral("0122") + kOrder + QStringLiteral("0325Angkor Khmer kitchen, Old") +
                  QStringLiteral("0825") + QString(25, QLatin1Char('n')));
    const auto stamps = objects(found.value(QStringLiteral("99")));
    // The two stamps under tag 99 differ by 900000 ms, which is fifteen minutes.
    EXPECT_EQ(stamps.value(QStringLiteral("01")).toLongLong() -
                  stamps.value(QStringLiteral("00")).toLongLong(),
              900000);
}

TEST(QrFactory, FailureCodes) {
    struct Case {
        PaymentRail rail;
        double usd;
        const char* code;
    };
    const MarketConfig& market = MarketConfig::cambodia();
    // Zero, negative and NaN amounts fail as invalid_amount, cash included; the card rails fail
    // with the unconfigured code, and an empty or missing account fails as failed.
    const Case cases[] = {
        {bankRail(QStringLiteral("demo@abaa")), 0, "invalid_amount"},
        {bankRail(QStringLiteral("demo@abaa")), -2.5, "invalid_amount"},
        {bankRail(QStringLiteral("demo@abaa")), std::nan(""), "invalid_amount"},
        {market.railById(QStringLiteral("cash")), 0, "invalid_amount"},
        {market.railById(QStringLiteral("visa")), 2.5, "stripe_unconfigured"},
        {market.railById(QStringLiteral("alipay")), 2.5, "stripe_unconfigured"},
        {bankRail(QString()), 2.5, "failed"},
        {bankRail(std::nullopt), 2.5, "failed"},
    };
    for (const Case& c : cases) {
        try {
            QrFactory::build(QStringLiteral("Phnom Penh"), QString(), kOrder, c.rail,
                             QStringLiteral("Mivo"), c.usd);
            // Reached only if build returned; an exception of another type escapes and fails the
            // test as well.
            ADD_FAILURE() << c.rail.id.toStdString() << " " << c.usd;
        } catch (const QrException& e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code)) << c.rail.id.toStdString();
        }
    }
}

TEST(QrFactory, CashAndGenericTexts) {
    PaymentRail generic = bankRail(std::nullopt);
    generic.kind = RailKind::generic;
    // A generic rail gives a pipe-separated text that ends with the note; cash gives the same
    // fields without it.
    EXPECT_EQ(QrFactory::build(QStringLiteral("Phnom Penh"), QStringLiteral("gate 3"), kOrder,
                               generic, QStringLiteral("Mivo"), 2.5)
                  .text,
              QStringLiteral("MIVO|KH|MIVO1214133512A1B2C3D4|USD2.50|gate 3"));
    EXPECT_EQ(QrFactory::build(QStringLiteral("Phnom Penh"), QStringLiteral("gate 3"), kOrder,
                               MarketConfig::cambodia().railById(QStringLiteral("cash")),
                               QStringLiteral("Mivo"), 6.17)
                  .text,
              QStringLiteral("CASH|KH|MIVO1214133512A1B2C3D4|USD6.17"));
}

TEST(PaymentRails, TheTenRows) {
    struct Row {
        const char* id;
        const char* labelKm;
        const char* labelEn;
        RailKind kind;
        const char* bankCode;
        const char* bank;
    };
    const Row rows[] = {
        {"aba", "ABA Pay", "ABA Pay", RailKind::khqr, "abaa", "ABA Bank"},
        {"bakong", "Bakong KHQR", "Bakong KHQR", RailKind::khqr, "bakong", "Bakong"},
        {"acleda", "ACLEDA", "ACLEDA", RailKind::khqr, "aclb", "ACLEDA Bank"},
        {"wingbank", "Wing Bank", "Wing Bank", RailKind::khqr, "wing", "Wing Bank"},
        {"cash", "សាច់ប្រាក់", "Cash", RailKind::cash, nullptr, nullptr},
        {"visa", "Visa", "Visa", RailKind::stripe, nullptr, nullptr},
        {"mastercard", "Mastercard", "Mastercard", RailKind::stripe, nullptr, nullptr},
        {"discover", "Discover", "Discover", RailKind::stripe, nullptr, nullptr},
        {"unionpay", "UnionPay", "UnionPay", RailKind::stripe, nullptr, nullptr},
        {"alipay", "Alipay", "Alipay", RailKind::stripe, nullptr, nullptr},
    };
    const MarketConfig& market = MarketConfig::cambodia();
    // The market must list exactly these ten rails in this order; only the four khqr rows have a
    // merchant account, built as merchantAccountPart() + '@' + bank code.
    ASSERT_EQ(market.rails.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const PaymentRail& rail = market.rails[i];
        const Row& row = rows[i];
        EXPECT_EQ(rail.id, QString::fromUtf8(row.id));
        EXPECT_EQ(rail.labelKm, QString::fromUtf8(row.labelKm));
        EXPECT_EQ(rail.labelEn, QString::fromUtf8(row.labelEn));
        EXPECT_EQ(rail.kind, row.kind) << row.id;
        EXPECT_EQ(rail.merchantAccount,
                  row.bankCode ? std::optional(merchantAccountPart() + QLatin1Char('@') +
                                               QString::fromUtf8(row.bankCode))
                               : std::nullopt);
        EXPECT_EQ(rail.bankName,
                  row.bank ? std::optional(QString::fromUtf8(row.bank)) : std::nullopt);
    }
    // An unknown id falls back to the first rail.
    EXPECT_EQ(market.railById(QStringLiteral("paypal")).id, QStringLiteral("aba"));
}

} // namespace
