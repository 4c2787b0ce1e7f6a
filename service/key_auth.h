#pragma once

#include "auth_context.h"
#include "service_router.h"

// Device-key sign-in: a single-use challenge, signed by the install's Ed25519
// key over the "mivo-key/1" proof message.
class KeyAuth {
public:
    explicit KeyAuth(AuthContext context);

    void install(ServiceRouter& router);

    qint64 challengeSeconds = 5 * 60;

private:
    QHttpServerResponse _challenge(const ServiceCall& call);
    QHttpServerResponse _finish(const ServiceCall& call);
    // Removes the challenge and tells whether it was issued to this key and is
    // still live; a challenge is never usable twice, even after a failure.
    bool _takeChallenge(const QString& challenge, const QString& publicKey);

    AuthContext ctx_;
};
