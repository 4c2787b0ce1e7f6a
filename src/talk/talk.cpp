/*
 * Writes and checks a room's hash chain. talkAppend normalises a new line, links it to the tip by
 * seq and prev, and seals it with talkProof, the SHA-256 of talkBody. talkBreakAt walks a chain
 * and finds the first line whose seq, prev link or proof disagrees. checksOut recomputes the proof
 * from the body text, so any change to the body's layout makes already-stored lines fail.
 */
#include "talk/talk.h"

#include "model/json_read.h"

#include <QStringBuilder>
#include <sodium.h>

namespace {

QString sha256Hex(const QString& text) {
    // libsodium must be initialised before hashing; the function-local static runs sodium_init
    // once, on the first hash, with thread-safe initialisation. Its result is not otherwise used.
    static const bool sodiumReady = sodium_init() >= 0;
    Q_UNUSED(sodiumReady);
    const QByteArray bytes = text.toUtf8();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()));
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    // The buffer holds two digits per digest byte plus the terminating NUL that sodium_bin2hex
    // writes.
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return QString::fromLatin1(hex);
}

QString twoDigits(int n) {
    // Pads with zeros to width 2, so 7 gives "07".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString talkBody(const TalkLine& line) {
    // Built in one allocation: a relay's welcome checks thousands of bodies.
    const QChar nl = QLatin1Char('\n');
    // The proof is not part of the body, so a line's proof is taken over its other fields; seq is
    // written as decimal digits.
    return QLatin1String("mivo-talk/2\nseq=") % QString::number(line.seq) % nl %
           QLatin1String("room=") % line.room % nl % QLatin1String("kind=") % line.kind % nl %
           QLatin1String("name=") % line.name % nl % QLatin1String("who=") % line.who % nl %
           QLatin1String("at=") % line.at % nl % QLatin1String("text=") % line.text % nl %
           QLatin1String("prev=") % line.prev % nl;
}

QString talkProof(const TalkLine& line) {
    return sha256Hex(talkBody(line));
}

QString talkWho(const QString& id) {
    if (id.isEmpty())
        return QString();
    // The "mivo-who/1" prefix keeps this input from ever equalling a line body, which starts with
    // "mivo-talk/2". The tag is the first 16 of the 64 hex digits.
    return sha256Hex(QStringLiteral("mivo-who/1\n") + id + QLatin1Char('\n')).left(16);
}

QString talkStamp(const QDateTime& time) {
    const QDateTime utc = time.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    // Each part except the year is zero-padded: month 3, hour 9 and 30 ms give "-03-", "T09" and
    // ".030".
    return QString::number(d.year()) + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') +
           twoDigits(d.day()) + QLatin1Char('T') + twoDigits(t.hour()) + QLatin1Char(':') +
           twoDigits(t.minute()) + QLatin1Char(':') + twoDigits(t.second()) + QLatin1Char('.') +
           QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')) + QLatin1Char('Z');
}

TalkLine talkAppend(const QDateTime& at, const QString& kind, const QString& name,
                    const std::vector<TalkLine>& lines, const QString& room, const QString& text,
                    const QString& who) {
    // The tip is the line count and the last proof. An empty chain gives length 0 and an empty
    // prev, so the first line gets seq 1.
    const TalkTip tip{std::int64_t(lines.size()), lines.empty() ? QString() : lines.back().proof};
    return talkAppend(at, kind, name, tip, room, text, who);
}

TalkLine talkAppend(const QDateTime& at, const QString& kind, const QString& name,
                    const TalkTip& tip, const QString& room, const QString& text,
                    const QString& who) {
    TalkLine line;
    line.prev = tip.lastProof;
    line.seq = tip.length + 1;
    line.room = room;
    // An unknown kind becomes "text" rather than failing; an empty name becomes "Guest", and an
    // empty who stays empty.
    line.kind = talk::_kindOk(kind) ? kind : QStringLiteral("text");
    line.name = talk::_clip(name, 24, QStringLiteral("Guest"));
    line.who = talk::_clip(who, 16, QString());
    line.at = talkStamp(at);
    // Text is collapsed and cut to 280 units. All-blank text comes out empty, which sendMessage
    // tests to drop the line.
    line.text = talk::_clip(text.simplified(), 280, QString());
    // The proof is taken last, over the normalised fields, so the stored fields are exactly the
    // ones hashed.
    line.proof = talkProof(line);
    return line;
}

std::optional<size_t> talkBreakAt(const std::vector<TalkLine>& lines) {
    QString expectedPrev;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TalkLine& line = lines[i];
        // Line i must have seq i+1 and point at the previous proof (empty for the first). For
        // example, seqs 1, 2, 4 break at position 2.
        if (line.seq != std::int64_t(i + 1) || line.prev != expectedPrev || !line.checksOut())
            return i;
        expectedPrev = line.proof;
    }
    return std::nullopt;
}

bool talkChecks(const std::vector<TalkLine>& lines) {
    return !talkBreakAt(lines);
}

namespace talk {

bool _kindOk(const QString& kind) {
    return kind == QLatin1String("text") || kind == QLatin1String("voice") ||
           kind == QLatin1String("video") || kind == QLatin1String("price");
}

QString _clip(const QString& text, qsizetype max, const QString& fallback) {
    const QString clipped = jread::clipLine(text, max);
    return clipped.isEmpty() ? fallback : clipped;
}

QString _field(const Json* value) {
    // An absent member becomes "null" rather than empty; line breaks become spaces, so each value
    // stays on one body line.
    QString text = jread::textForm(value, QStringLiteral("null"));
    return text.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace talk
