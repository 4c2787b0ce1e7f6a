#pragma once

#include "model/json_text.h"

#include <QDateTime>
#include <QString>

// What an ID token proved: its claims, or the code of the first check that
// failed ("key_unknown" when no published key has the token's key id, so the
// caller may fetch the keys again).
struct IdTokenCheck {
    QString error;
    Json claims;
};

// The checks of an OpenID Connect ID token: signed (RS256, ES256 and their
// larger kin; never "none" or a shared-secret HMAC) by one of the issuer's
// published keys, for this issuer, for this client, not expired, and carrying
// the nonce of this sign-in. The JOSE work is cjose's.
class IdTokenVerifier {
public:
    IdTokenVerifier(QString issuer, QString clientId);

    // `keys` is the issuer's JWK Set document.
    IdTokenCheck check(const QByteArray& token, const Json& keys, const QString& nonce,
                       const QDateTime& now) const;

    // How far clocks may disagree.
    static constexpr qint64 kLeewaySeconds = 60;

private:
    QString _claimsError(const Json& claims, const QString& nonce, const QDateTime& now) const;

    QString issuer_;
    QString clientId_;
};
