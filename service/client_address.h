#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

class QHttpServerRequest;

// Who a request comes from. Normally the connection's peer; when the peer is
// one of the operator's trusted reverse proxies, the address that proxy wrote
// last into X-Forwarded-For. A header from anyone else is ignored, since any
// client can write one.
class ClientAddress {
public:
    explicit ClientAddress(QList<QHostAddress> trustedProxies = {});

    QString of(const QHttpServerRequest& request) const;
    QString of(const QHostAddress& peer, const QByteArray& forwardedFor) const;
    bool trusts(const QHostAddress& peer) const;

private:
    QList<QHostAddress> trusted_;
};
