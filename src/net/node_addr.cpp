/*
 * Converts NodeAddr to and from its versioned byte form and a Base64 text form. Encoding appends
 * the fields in order. Decoding walks the same order through a Reader whose failures are sticky
 * and yield empty or zero values, so decoding can keep reading and check for failure only at
 * chosen points. Decoding rejects a wrong version, invalid UTF-8, more than 32 addresses, an
 * unknown family, a zero port and trailing bytes.
 */
#include "net/node_addr.h"

#include <QStringDecoder>

namespace {

constexpr char kVersion = 1;
constexpr int kKeyBytes = 32;
constexpr int kMaxAddresses = 32;

// Big-endian: port 443 (0x01BB) becomes the bytes 0x01, 0xBB.
void putPort(QByteArray& out, quint16 value) {
    out.append(char(value >> 8));
    out.append(char(value & 0xff));
}

// Reads the bytes front to back; any read past the end marks it failed.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : bytes_(bytes) {}
    QByteArray take(qsizetype n) {
        // Once failed, every later take fails too, so one check after a run of reads covers all of
        // them.
        if (failed_ || n > bytes_.size() - at_) {
            failed_ = true;
            return {};
        }
        const QByteArray part = bytes_.mid(at_, n);
        at_ += n;
        return part;
    }
    quint8 byte() {
        const QByteArray b = take(1);
        return b.isEmpty() ? 0 : quint8(b[0]);
    }
    quint16 u16() {
        const quint16 high = byte();
        // The high byte is read in its own statement because the operands of one expression have
        // no fixed order; bytes 0x01 0xBB give 443.
        return quint16(high << 8 | byte());
    }
    // Requires every byte consumed, which is how decode rejects trailing data.
    bool done() const { return !failed_ && at_ == bytes_.size(); }
    bool failed() const { return failed_; }

private:
    const QByteArray& bytes_;
    qsizetype at_ = 0;
    bool failed_ = false;
};

} // namespace

QByteArray NodeAddr::encode() const {
    QByteArray out;
    out.append(kVersion);
    out.append(publicKey);
    const QByteArray relay = relayUrl.toUtf8();
    putPort(out, quint16(relay.size()));
    out.append(relay);
    out.append(char(direct.size()));
    for (const SocketAddr& a : direct) {
        if (a.host.protocol() == QAbstractSocket::IPv4Protocol) {
            out.append(char(4));
            const quint32 v4 = a.host.toIPv4Address();
            for (int shift = 24; shift >= 0; shift -= 8)
                out.append(char((v4 >> shift) & 0xff));
        } else {
            out.append(char(6));
            const Q_IPV6ADDR v6 = a.host.toIPv6Address();
            out.append(reinterpret_cast<const char*>(v6.c), 16);
        }
        putPort(out, a.port);
    }
    return out;
}

std::optional<NodeAddr> NodeAddr::decode(const QByteArray& bytes) {
    Reader in(bytes);
    if (in.byte() != kVersion)
        return std::nullopt;
    NodeAddr addr;
    addr.publicKey = in.take(kKeyBytes);
    // If the key read failed, this length read fails too and the relay comes out empty; the final
    // done() check then rejects the input.
    const QByteArray relay = in.take(in.u16());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    addr.relayUrl = utf8(relay);
    // Invalid UTF-8 rejects the whole address instead of keeping replacement characters.
    if (utf8.hasError())
        return std::nullopt;
    const int count = in.byte();
    if (count > kMaxAddresses)
        return std::nullopt;
    for (int i = 0; i < count && !in.failed(); ++i) {
        SocketAddr a;
        const quint8 family = in.byte();
        if (family == 4) {
            const QByteArray b = in.take(4);
            if (in.failed())
                return std::nullopt;
            a.host = QHostAddress(quint32(quint8(b[0])) << 24 | quint32(quint8(b[1])) << 16 |
                                  quint32(quint8(b[2])) << 8 | quint32(quint8(b[3])));
        } else if (family == 6) {
            const QByteArray b = in.take(16);
            if (in.failed())
                return std::nullopt;
            a.host = QHostAddress(reinterpret_cast<const quint8*>(b.constData()));
        } else {
            return std::nullopt;
        }
        a.port = in.u16();
        // Port 0 is refused, so every decoded direct address has a nonzero port.
        if (a.port == 0)
            return std::nullopt;
        addr.direct.push_back(a);
    }
    if (!in.done())
        return std::nullopt;
    return addr;
}

QString NodeAddr::text() const {
    return QString::fromLatin1(encode().toBase64());
}

std::optional<NodeAddr> NodeAddr::fromText(const QString& text) {
    const auto result = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // AbortOnBase64DecodingErrors makes malformed text fail instead of decoding partially, and
    // empty text is refused explicitly.
    if (!result || text.isEmpty())
        return std::nullopt;
    return decode(*result);
}
