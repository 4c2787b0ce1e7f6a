#pragma once

#include <QByteArray>
#include <QString>

// A credential as the service keeps it: its COSE algorithm, its public key in
// libfido2's raw form, and the last signature counter it reported.
struct StoredPasskey {
    int algorithm = 0;
    QByteArray publicKey;
    quint32 signCount = 0;
};

// What a registration gave: the new credential, or the code of the first check
// that failed.
struct RegistrationCheck {
    QString error;
    QByteArray credentialId;
    StoredPasskey passkey;
};

// What an assertion gave: the counter to store, or the code of the failed check.
struct AssertionCheck {
    QString error;
    quint32 signCount = 0;
};

// The relying party's checks of WebAuthn ceremonies. CBOR, COSE keys and
// signatures go through libcbor and libfido2; this class decides what must hold.
class WebAuthnVerifier {
public:
    WebAuthnVerifier(QString rpId, QString origin);

    // clientDataJSON and attestationObject as sent (raw bytes, not text forms).
    // Formats "none" and "packed" (self attestation or with a certificate).
    RegistrationCheck checkRegistration(const QString& challenge, const QByteArray& clientData,
                                        const QByteArray& attestationObject) const;
    AssertionCheck checkAssertion(const QString& challenge, const QByteArray& clientData,
                                  const QByteArray& authData, const QByteArray& signature,
                                  const StoredPasskey& passkey) const;

    const QString& rpId() const { return rpId_; }

private:
    QString _clientDataError(const QByteArray& clientData, const char* type,
                             const QString& challenge) const;
    QString _authDataError(const QByteArray& authData) const;

    QString rpId_;
    QString origin_;
};
