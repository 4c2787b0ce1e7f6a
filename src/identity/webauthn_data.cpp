/*
 * Builds the client data JSON and a format "none" attestation object for a WebAuthn ceremony, and
 * reads back a bare CBOR byte string. The CBOR is written by hand, with only the head encoding
 * needed for byte strings, text strings and maps.
 */
#include "identity/webauthn_data.h"

#include "model/json_text.h"

namespace {

// CBOR major types 2 (byte string), 3 (text string) and 5 (map).
constexpr unsigned char kBytes = 0x40;
constexpr unsigned char kText = 0x60;
constexpr unsigned char kMap = 0xa0;

// Lengths under 24 fit in the low five bits; larger ones use additional info 24 to 27, followed by
// 1, 2, 4 or 8 big-endian bytes. Example: a 300-byte string is 0x12C, so its head is 0x59 0x01
// 0x2C.
void appendHead(QByteArray& out, unsigned char major, quint64 length) {
    if (length < 24) {
        out.append(char(major | length));
        return;
    }
    int width = length < 0x100 ? 1 : length < 0x10000 ? 2 : length < 0x100000000 ? 4 : 8;
    out.append(char(major | (width == 1 ? 24 : width == 2 ? 25 : width == 4 ? 26 : 27)));
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((length >> shift) & 0xff));
}

void appendText(QByteArray& out, const char* text) {
    const QByteArray bytes(text);
    appendHead(out, kText, quint64(bytes.size()));
    out.append(bytes);
}

} // namespace

QByteArray clientDataJson(const QString& type, const QString& challenge, const QString& rpId) {
    const Json data{{"type", toStd(type)},
                    {"challenge", toStd(challenge)},
                    {"origin", "https://" + toStd(rpId)},
                    {"crossOrigin", false}};
    return QByteArray::fromStdString(dumpJson(data));
}

QByteArray noneAttestationObject(const QByteArray& authData) {
    // Keys in CTAP2 canonical order: shorter first.
    QByteArray out;
    // A map of three pairs: fmt, attStmt and authData.
    appendHead(out, kMap, 3);
    appendText(out, "fmt");
    appendText(out, "none");
    appendText(out, "attStmt");
    // The none format carries no statement, so attStmt is an empty map.
    appendHead(out, kMap, 0);
    appendText(out, "authData");
    appendHead(out, kBytes, quint64(authData.size()));
    out.append(authData);
    return out;
}

std::optional<QByteArray> cborByteString(const QByteArray& encoded) {
    if (encoded.isEmpty())
        return std::nullopt;
    const auto head = static_cast<unsigned char>(encoded.front());
    if ((head & 0xe0) != kBytes)
        return std::nullopt;
    const unsigned info = head & 0x1f;
    qsizetype width = 0;
    quint64 length = info;
    // Info 24 to 27 means 1, 2, 4 or 8 length bytes after the head; 28 to 31, including indefinite
    // length, give none.
    if (info >= 24) {
        if (info > 27)
            return std::nullopt;
        width = qsizetype(1) << (info - 24);
        if (encoded.size() < 1 + width)
            return std::nullopt;
        length = 0;
        for (qsizetype i = 1; i <= width; ++i)
            length = (length << 8) | static_cast<unsigned char>(encoded.at(i));
    }
    // The declared length must match the remaining bytes exactly, so trailing or missing bytes
    // give none. Example: 0x43 followed by three bytes yields those three bytes.
    if (length != quint64(encoded.size() - 1 - width))
        return std::nullopt;
    return encoded.mid(1 + width);
}
