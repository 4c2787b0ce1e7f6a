/*
 * Builds request paths and the relay URL from the endpoint constants, percent-encoding any part
 * supplied by a caller.
 */
#include "identity/endpoints.h"

namespace Endpoint {

QString pendingPath(const QString& pendingId) {
    return QLatin1String(pending) + QString::fromLatin1(QUrl::toPercentEncoding(pendingId));
}

QString phoneFindPath(const QString& query) {
    return QLatin1String(phoneFind) + QString::fromLatin1(QUrl::toPercentEncoding(query));
}

QUrl roomRelayUrl(const QString& baseUrl) {
    QUrl url(baseUrl);
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                         : QStringLiteral("ws"));
    url.setPath(QLatin1String(room));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

} // namespace Endpoint
