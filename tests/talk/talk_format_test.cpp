/*
 * Pins the chat line format: the exact text body a proof is taken over, the proof and tag digests,
 * UTC stamps, the clipping and whitespace rules of talkAppend, how seq and prev link each line to
 * the one before, where talkBreakAt reports a broken chain, and how TalkLine reads loosely typed
 * JSON. Every line is built through talkAppend from one fixed instant, so the expected digests
 * stay stable. A test that edits a field by hand recomputes the proof with talkProof when only the
 * edit itself should be under test.
 */
#include "talk/talk.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

const QDateTime kWorked(QDate(2026, 1, 5), QTime(9, 3, 7, 45), Qt::UTC);

// With no prior lines and empty name and who, this gives a first line: seq 1, name Guest and an
// empty prev.
TalkLine firstFrontLine(const QString& text = QStringLiteral("hello")) {
    return talkAppend(kWorked, QStringLiteral("text"), QString(), std::vector<TalkLine>(),
                      QStringLiteral("front"), text, QString());
}

// A chain of n lines in room "r", each by the same guest.
std::vector<TalkLine> chainOf(int n) {
    // Each call passes the lines built so far, so every new line takes the next seq and chains to
    // the last proof; times step one second apart.
    std::vector<TalkLine> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back(talkAppend(kWorked.addSecs(i), QStringLiteral("text"),
                                   QStringLiteral("Ana"), lines, QStringLiteral("r"),
                                   QStringLiteral("line %1").arg(i + 1), QString()));
    return lines;
}

TEST(TalkFormat, WorkedBodyByteForByte) {
    const TalkLine line = firstFrontLine();
    // Each field is written as key=value after a version header, and each ends in a newline, even
    // the empty who and prev; millisecond 45 prints as .045.
    EXPECT_EQ(talkBody(line).toUtf8(), QByteArray("mivo-talk/2\nseq=1\nroom=front\nkind=text\n"
                                                  "name=Guest\nwho=\nat=2026-01-05T09:03:07.045Z\n"
                                                  "text=hello\nprev=\n"));
    EXPECT_EQ(line.proof,
              QStringLiteral("d80fd386255836f0345534f52282b2b7bb52623708e070e66991be5b13f7cb6c"));
    EXPECT_TRUE(line.checksOut());
}

TEST(TalkFormat, ProofIsOverUtf8Bytes) {
    // A non-ASCII text pins the digest for multibyte input, so any change in how the body is
    // encoded before hashing alters this value.
    EXPECT_EQ(firstFrontLine(QStringLiteral("សួស្តី")).proof,
              QStringLiteral("309992c40650183d26fd9f0f1e9ee744f0b976fd90d12984a2504af8eae0da83"));
}

TEST(TalkFormat, Tag) {
    // An empty id gives an empty tag, not a digest of nothing; other ids give 16 hex characters.
    EXPECT_EQ(talkWho(QString()), QString());
    EXPECT_EQ(talkWho(QStringLiteral("acct_42")), QStringLiteral("cb6446ca7500edcc"));
    EXPECT_EQ(talkWho(QStringLiteral("guest:g12345678")), QStringLiteral("3e94addc42e504ef"));
}

TEST(TalkFormat, StampIsUtcWithMilliseconds) {
    // 09:03 at UTC+7 is 02:03 UTC; the year 987 shows that the year is not padded to four digits.
    const QDateTime plusSeven(QDate(2026, 1, 5), QTime(9, 3, 7, 45), Qt::OffsetFromUTC, 7 * 3600);
    EXPECT_EQ(talkStamp(plusSeven), QStringLiteral("2026-01-05T02:03:07.045Z"));
    EXPECT_EQ(talkStamp(QDateTime(QDate(987, 3, 4), QTime(0, 0), Qt::UTC)),
              QStringLiteral("987-03-04T00:00:00.000Z"));
}

TEST(TalkFormat, ClippingAndNormalisation) {
    struct Case {
        QString name, text, kind;
        QString wantName, wantText, wantKind;
    };
    // thirty is six characters over the 24 kept for a name; threeHundred is 20 over the 280 kept
    // for text.
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    const QString threeHundred(300, QLatin1Char('x'));
    // A blank name falls back to Guest; runs of spaces, tabs and newlines become one space and the
    // ends are trimmed; voice and price stay as kinds, but sticker becomes text.
    const Case cases[] = {
        {QStringLiteral("   "), QStringLiteral("hi"), QStringLiteral("text"),
         QStringLiteral("Guest"), QStringLiteral("hi"), QStringLiteral("text")},
        {thirty, QStringLiteral("hi"), QStringLiteral("voice"), thirty.left(24),
         QStringLiteral("hi"), QStringLiteral("voice")},
        {QStringLiteral("Ana\nBo\r"), QStringLiteral("a\n\nb  c\t d "), QStringLiteral("price"),
         QStringLiteral("Ana Bo"), QStringLiteral("a b c d"), QStringLiteral("price")},
        {QStringLiteral("Ana"), threeHundred, QStringLiteral("sticker"), QStringLiteral("Ana"),
         threeHundred.left(280), QStringLiteral("text")},
    };
    for (const Case& c : cases) {
        const TalkLine line = talkAppend(kWorked, c.kind, c.name, std::vector<TalkLine>(),
                                         QStringLiteral("r"), c.text, QString());
        EXPECT_EQ(line.name, c.wantName) << c.name.toStdString();
        EXPECT_EQ(line.text, c.wantText) << c.text.toStdString();
        EXPECT_EQ(line.kind, c.wantKind);
        // The proof is taken after clipping, so it equals a proof recomputed from the stored
        // fields.
        EXPECT_EQ(line.proof, talkProof(line));
    }
    // Trimming comes before the cut, so the leading space does not use up one of the 16
    // characters.
    EXPECT_EQ(talk::_clip(QStringLiteral(" 0123456789abcdefXYZ "), 16, QString()),
              QStringLiteral("0123456789abcdef"));
}

TEST(TalkFormat, SecondLineChainsToFirst) {
    const auto lines = chainOf(2);
    EXPECT_EQ(lines[0].seq, 1);
    EXPECT_EQ(lines[0].prev, QString());
    EXPECT_EQ(lines[1].seq, 2);
    EXPECT_EQ(lines[1].prev, lines[0].proof);
}

TEST(TalkFormat, Checks) {
    const auto good = chainOf(4);
    auto wrongPrev = chainOf(2);
    wrongPrev[1].prev = QStringLiteral("0");
    // The proof is recomputed, so only the prev link is wrong, not the proof check.
    wrongPrev[1].proof = talkProof(wrongPrev[1]);
    auto edited = good;
    edited[2].text = QStringLiteral("changed");
    auto sticker = chainOf(1);
    sticker[0].kind = QStringLiteral("sticker");
    // The proof is recomputed here too, so only the kind is out of range.
    sticker[0].proof = talkProof(sticker[0]);

    struct Case {
        const char* what;
        std::vector<TalkLine> lines;
        std::optional<size_t> breakAt;
    };
    // breakAt is the index, within the given vector, of the first failing line: a jump from seq 2
    // to 4 fails at 2, a list starting at seq 2 fails at 0, and edited text fails at its own index
    // because its stored proof no longer matches.
    const Case cases[] = {
        {"empty", {}, std::nullopt},
        {"whole", good, std::nullopt},
        {"1, 2, 4", {good[0], good[1], good[3]}, 2},
        {"starts at 2", {good[1], good[2]}, 0},
        {"matching proofs, wrong prev", wrongPrev, 1},
        {"edited text", edited, 2},
        {"not a chat kind", sticker, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(talkBreakAt(c.lines), c.breakAt) << c.what;
        // talkChecks is true exactly when no break index is found, which includes an empty list.
        EXPECT_EQ(talkChecks(c.lines), !c.breakAt) << c.what;
    }
}

TEST(TalkFormat, JsonRoundTripAndFields) {
    const TalkLine line = chainOf(2)[1];
    const Json json = line.toJson();
    EXPECT_EQ(dumpJson(json).substr(0, 8), "{\"seq\":2");
    const auto back = TalkLine::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toJson(), json);
    EXPECT_TRUE(back->checksOut());

    // fromJson turns a numeric room or at into text and swaps each CR and LF for one space without
    // collapsing them. A missing who stays empty and a missing prev reads as the text null;
    // without a proof the line does not check out.
    const auto odd = TalkLine::fromJson(*parseJson(
        QByteArray(R"({"seq":1,"room":7,"kind":"text","name":"a\nb","at":1.5,"text":"x\r\ny"})")));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->room, QStringLiteral("7"));
    EXPECT_EQ(odd->name, QStringLiteral("a b"));
    EXPECT_EQ(odd->who, QString());
    EXPECT_EQ(odd->at, QStringLiteral("1.5"));
    EXPECT_EQ(odd->text, QStringLiteral("x  y"));
    EXPECT_EQ(odd->prev, QStringLiteral("null"));
    EXPECT_FALSE(odd->checksOut());

    // A seq of zero, 2.0 or a string is rejected, and so is a top level that is not an object.
    for (const char* bad : {R"({"seq":0})", R"({"seq":2.0})", R"({"seq":"1"})", R"([1])", "null"})
        EXPECT_FALSE(TalkLine::fromJson(*parseJson(QByteArray(bad)))) << bad;
}

} // namespace
