#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// A software authenticator for tests, with real keys and real signatures: it
// answers WebAuthn ceremonies the way a security key and its browser do.
class TestAuthenticator {
public:
    enum class Key { es256, eddsa };
    // "none"; "packed" signed by the credential itself; "packed" signed by an
    // attestation key whose certificate travels in x5c.
    enum class Attest { none, self, certificate };

    struct Created {
        QByteArray clientData;
        QByteArray attestationObject;
    };
    struct Signed {
        QByteArray id;
        QByteArray clientData;
        QByteArray authData;
        QByteArray signature;
    };

    explicit TestAuthenticator(Key key = Key::es256);
    ~TestAuthenticator();

    Created create(const QString& challenge, const QString& rpId, const QString& origin,
                   Attest attest = Attest::none);
    // Each signature counts one up from `counter`.
    Signed sign(const QString& challenge, const QString& rpId, const QString& origin);

    QByteArray credentialId;
    quint32 counter = 0;
    bool userPresent = true;

private:
    struct Keys;
    std::unique_ptr<Keys> keys_;
    Key key_;
};
