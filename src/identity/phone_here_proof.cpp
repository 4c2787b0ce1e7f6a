/*
 * Builds the signed announcement. The message joins a fixed tag, the endpoint, the address, the
 * account id and the time with newlines. The body carries all of these except the account id, plus
 * the key's signature over the message.
 */
#include "identity/phone_here_proof.h"

QByteArray phoneHereMessage(const QString& endpoint, const QString& addr, const QString& accountId,
                            qint64 at) {
    return (QStringLiteral("mivo-phone-here\n") + endpoint + QLatin1Char('\n') + addr +
            QLatin1Char('\n') + accountId + QLatin1Char('\n') + QString::number(at))
        .toUtf8();
}

Json phoneHereBody(const DeviceKey& key, const QString& addr, const QString& accountId, qint64 at) {
    const QString endpoint = key.endpointId();
    Json body = Json::object();
    body["endpoint"] = toStd(endpoint);
    body["addr"] = toStd(addr);
    body["at"] = at;
    body["sig"] = toStd(encodeKey(key.sign(phoneHereMessage(endpoint, addr, accountId, at))));
    return body;
}
