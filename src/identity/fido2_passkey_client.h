#pragma once

#include "identity/passkey_client.h"
#include "identity/passkey_pin_prompt.h"

#include <memory>

// Passkeys on the first attached FIDO2 authenticator (libfido2). The blocking
// ceremony runs on its own thread, so the window stays responsive while the
// authenticator waits for a touch. An authenticator that verifies its user by
// PIN rather than by a built-in sensor gets the PIN from the prompt; without a
// prompt such an authenticator is unavailable.
class Fido2PasskeyClient final : public PlatformPasskeyClient {
public:
    explicit Fido2PasskeyClient(std::shared_ptr<PasskeyPinPrompt> pinPrompt = nullptr);

    QCoro::Task<PasskeyCreated> create(QString challenge, QString name, QString rpId,
                                       QString userId) override;
    QCoro::Task<PasskeySigned> sign(QString challenge, QString rpId) override;

private:
    std::shared_ptr<PasskeyPinPrompt> pinPrompt_;
};
