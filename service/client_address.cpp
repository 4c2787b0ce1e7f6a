#include "client_address.h"

#include <QHttpServerRequest>

ClientAddress::ClientAddress(QList<QHostAddress> trustedProxies)
    : trusted_(std::move(trustedProxies)) {}

bool ClientAddress::trusts(const QHostAddress& peer) const {
    for (const QHostAddress& proxy : trusted_)
        if (proxy.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    return false;
}

QString ClientAddress::of(const QHttpServerRequest& request) const {
    return of(request.remoteAddress(), request.value("x-forwarded-for"));
}

QString ClientAddress::of(const QHostAddress& peer, const QByteArray& forwardedFor) const {
    QHostAddress client = peer;
    // Each proxy appends the address it was reached from; the entries left of
    // the first untrusted one were written by whoever sent the request.
    const QList<QByteArray> hops = forwardedFor.split(',');
    for (qsizetype i = hops.size() - 1; i >= 0 && trusts(client); --i) {
        const QHostAddress hop(QString::fromLatin1(hops[i].trimmed()));
        if (hop.isNull())
            break;
        client = hop;
    }
    bool v4 = false;
    const quint32 ipv4 = client.toIPv4Address(&v4);
    return v4 ? QHostAddress(ipv4).toString() : client.toString();
}
