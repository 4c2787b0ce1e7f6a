#include "identity/relying_party.h"

#include <QHostAddress>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace {

// Qt's cookie jar knows the public suffix list: a cookie may not be set for a
// public suffix, which is the same test a relying party id must pass.
class SuffixRule : public QNetworkCookieJar {
public:
    bool registrable(const QString& domain, const QString& host) const {
        QNetworkCookie cookie("k", "v");
        cookie.setDomain(QLatin1Char('.') + domain);
        return validateCookie(cookie, QUrl(QStringLiteral("https://") + host));
    }
};

} // namespace

bool relyingPartyFits(const QString& rpId, const QUrl& service) {
    const QString host = service.host().toLower();
    const QString id = rpId.toLower();
    if (id.isEmpty() || host.isEmpty())
        return false;
    if (id == host)
        return true;
    if (!QHostAddress(host).isNull() || !host.endsWith(QLatin1Char('.') + id))
        return false;
    return SuffixRule().registrable(id, host);
}
