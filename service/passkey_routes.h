#pragma once

#include "auth_context.h"
#include "service_router.h"
#include "webauthn_verifier.h"

#include <optional>

// Passkey sign-in (WebAuthn) for one relying party. Challenges are single-use
// and short-lived; a registration makes a new account holding the credential,
// a login proves a stored credential. Without a relying party every call
// answers "passkey_unconfigured".
class PasskeyRoutes {
public:
    // An empty rpId leaves passkeys unconfigured.
    PasskeyRoutes(AuthContext context, const QString& rpId, const QString& origin);

    void install(ServiceRouter& router);

    qint64 challengeSeconds = 120;

private:
    QHttpServerResponse _registerStart(const ServiceCall& call);
    QHttpServerResponse _registerFinish(const ServiceCall& call);
    QHttpServerResponse _loginStart(const ServiceCall& call);
    QHttpServerResponse _loginFinish(const ServiceCall& call);

    QString _issue(const char* kind, const QString& name);
    // Removes the challenge; the name it was issued with while it is of this
    // kind and still live, else none. Never usable twice, even after a failure.
    std::optional<QString> _take(const QString& challenge, const char* kind);
    std::optional<StoredPasskey> _stored(const QString& credentialId, QString& accountId);

    AuthContext ctx_;
    std::optional<WebAuthnVerifier> verifier_;
};
