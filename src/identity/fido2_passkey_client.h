#pragma once

#include "identity/passkey_client.h"

// Passkeys on the first attached FIDO2 authenticator (libfido2). The blocking
// ceremony runs on its own thread, so the window stays responsive while the
// authenticator waits for a touch.
class Fido2PasskeyClient final : public PlatformPasskeyClient {
public:
    QCoro::Task<PasskeyCreated> create(QString challenge, QString name, QString rpId,
                                       QString userId) override;
    QCoro::Task<PasskeySigned> sign(QString challenge, QString rpId) override;
};
