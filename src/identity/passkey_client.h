#pragma once

#include <QCoroTask>
#include <QString>
#include <stdexcept>

// A new passkey, as the authenticator returned it (key text form).
struct PasskeyCreated {
    QString clientDataJSON;
    QString attestationObject;
};

// A passkey signature over a sign-in challenge (key text form).
struct PasskeySigned {
    QString id;
    QString clientDataJSON;
    QString authenticatorData;
    QString signature;
};

// The user cancelled, or let the ceremony time out.
class PasskeyCancelled : public std::runtime_error {
public:
    PasskeyCancelled()
        : std::runtime_error("passkey cancelled") {}
};

// No authenticator, or one that cannot do what the service asks.
class PasskeyUnavailable : public std::runtime_error {
public:
    PasskeyUnavailable()
        : std::runtime_error("passkey unavailable") {}
};

// No passkey for this service on the authenticator.
class PasskeyNone : public std::runtime_error {
public:
    PasskeyNone()
        : std::runtime_error("no passkey") {}
};

// The platform's WebAuthn authenticator. Other failures pass on unchanged.
class PlatformPasskeyClient {
public:
    virtual ~PlatformPasskeyClient() = default;
    virtual QCoro::Task<PasskeyCreated> create(QString challenge, QString name, QString rpId,
                                               QString userId) = 0;
    virtual QCoro::Task<PasskeySigned> sign(QString challenge, QString rpId) = 0;
};
