/*
 * Checks the phone signalling line format: phoneLine writes one compact JSON object, phoneSignal
 * reads a line back into a signal or refuses it, and callIdOf turns any text into an
 * eight-character call id.
 */
#include "phone/phone_signal.h"

#include <gtest/gtest.h>

namespace {

TEST(PhoneSignaling, LineForm) {
    EXPECT_EQ(phoneLine(QStringLiteral("0000abcd"), QStringLiteral("invite"),
                        QStringLiteral("Dara"), QStringLiteral("QUJD")),
              QStringLiteral(R"({"op":"invite","call":"0000abcd","name":"Dara","addr":"QUJD"})"));
    // Fields left empty are omitted, and keys keep the order op, call, name, addr whichever are
    // present.
    EXPECT_EQ(phoneLine(QStringLiteral("0000abcd"), QStringLiteral("accept")),
              QStringLiteral(R"({"op":"accept","call":"0000abcd"})"));
    EXPECT_EQ(phoneLine(QStringLiteral("0000abcd"), QStringLiteral("invite"), QString(),
                        QStringLiteral("QUJD")),
              QStringLiteral(R"({"op":"invite","call":"0000abcd","addr":"QUJD"})"));
}

TEST(PhoneSignaling, Reading) {
    // A 40-character name comes back cut to 24 characters and the padded addr comes back trimmed:
    // these fields are clipped, not refused.
    const auto s = phoneSignal(
        QStringLiteral("peer"),
        QStringLiteral(R"({"op":"invite","call":"0123abcd","name":"%1","addr":"  QUJD "})")
            .arg(QString(40, QLatin1Char('n'))));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->from, QStringLiteral("peer"));
    EXPECT_EQ(s->op, QStringLiteral("invite"));
    EXPECT_EQ(s->call, QStringLiteral("0123abcd"));
    EXPECT_EQ(s->name, QString(24, QLatin1Char('n')));
    EXPECT_EQ(s->addr, QStringLiteral("QUJD"));

    for (const char* op : {"invite", "accept", "decline", "hangup", "busy"})
        EXPECT_TRUE(phoneSignal(
            QString(), QStringLiteral(R"({"op":"%1","call":"0123abcd"})").arg(QLatin1String(op))))
            << op;
    // Each line breaks one rule: an unknown op; a call that is uppercase, seven digits or ends in
    // a newline; no call; a 4001-character addr; an array; or text that is not JSON.
    const QString rejected[] = {
        QStringLiteral(R"({"op":"ring","call":"0123abcd"})"),
        QStringLiteral(R"({"op":"busy","call":"0123ABCD"})"),
        QStringLiteral(R"({"op":"busy","call":"0123abc"})"),
        QStringLiteral(R"({"op":"busy","call":"0123abcd\n"})"),
        QStringLiteral(R"({"op":"busy"})"),
        QStringLiteral(R"({"op":"busy","call":"0123abcd","addr":"%1"})")
            .arg(QString(4001, QLatin1Char('A'))),
        QStringLiteral(R"(["busy"])"),
        QStringLiteral("not json"),
    };
    for (const QString& line : rejected)
        EXPECT_FALSE(phoneSignal(QString(), line)) << line.left(60).toStdString();
    EXPECT_TRUE(
        phoneSignal(QString(), QStringLiteral(R"({"op":"busy","call":"0123abcd","addr":"%1"})")
                                   .arg(QString(4000, QLatin1Char('A')))));
}

TEST(PhoneSignaling, CallIds) {
    // The dash is dropped and the rest left-padded with zeros; longer input keeps its first eight
    // characters.
    EXPECT_EQ(callIdOf(QStringLiteral("12-ab")), QStringLiteral("000012ab"));
    EXPECT_EQ(callIdOf(QStringLiteral("0123456789abcdef")), QStringLiteral("01234567"));
    EXPECT_EQ(callIdOf(QString()), QStringLiteral("00000000"));
}

} // namespace
