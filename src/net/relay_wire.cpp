/*
 * Builds and parses the relay's wire pieces: the proof text a client signs, binary frames that put
 * a 32-byte peer key before a packet, and the UDP probe that puts a token after a fixed tag. It
 * also turns a service base URL into the relay URL and decides which relay URLs a client may use.
 */
#include "net/relay_wire.h"

#include <QHostAddress>

namespace relay {

namespace {

const QByteArray kTag = QByteArrayLiteral("mivo-relay/1");
const QByteArray kProbeTag = QByteArrayLiteral("mivo-relay/1 probe\n");

} // namespace

QByteArray proofMessage(const QString& challenge, const QString& keyText) {
    // Tag, challenge and key each end in a newline, so for challenge "c" and key "k" the text is
    // the tag, then "\nc\nk\n".
    return kTag + '\n' + challenge.toUtf8() + '\n' + keyText.toUtf8() + '\n';
}

QByteArray frame(const QByteArray& key, const QByteArray& packet) {
    return key + packet;
}

std::optional<Frame> readFrame(const QByteArray& bytes) {
    // Size is the packet length after the key: 32 input bytes give 0, which is refused, and 2080
    // bytes give 2048, the largest accepted.
    const qsizetype size = bytes.size() - kKeyBytes;
    if (size <= 0 || size > kMaxPacket)
        return std::nullopt;
    return Frame{bytes.left(kKeyBytes), bytes.mid(kKeyBytes)};
}

QByteArray probe(const QByteArray& token) {
    return kProbeTag + token;
}

std::optional<QByteArray> probeToken(const QByteArray& bytes) {
    if (bytes.size() != kProbeTag.size() + kTokenBytes || !bytes.startsWith(kProbeTag))
        return std::nullopt;
    return bytes.mid(kProbeTag.size());
}

QUrl urlFor(const QString& baseUrl) {
    QUrl url(baseUrl);
    if (!url.isValid() || url.host().isEmpty())
        return QUrl();
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                         : QStringLiteral("ws"));
    url.setPath(QStringLiteral("/v1/peer"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

bool usable(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("wss"))
        return true;
    if (url.scheme() != QLatin1String("ws"))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

} // namespace relay
