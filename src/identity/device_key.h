#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The install's Ed25519 key pair (RFC 8032). Its seed lives in the snapshot.
class DeviceKey {
public:
    QByteArray seed;      // 32 bytes
    QByteArray publicKey; // 32 bytes

    // A new key from the secure random source.
    static DeviceKey generate();
    // The key pair for a 32-byte seed; none for any other length.
    static std::optional<DeviceKey> fromSeed(const QByteArray& seed);

    QString handle() const;
    QString publicKeyEncoded() const;
    // The endpoint id and phone number: the public key in z-base-32.
    QString endpointId() const;
    // The proof signature over keyProofMessage, in key text form.
    QString signProof(const QString& challenge, const QString& name) const;
    // The 64-byte Ed25519 signature of `message`.
    QByteArray sign(const QByteArray& message) const;
};

// URL-safe Base64 without "=".
QString encodeKey(const QByteArray& bytes);
// Inverse of encodeKey; none for text that is not URL-safe Base64.
std::optional<QByteArray> decodeKey(const QString& text);
QString normalizeKeyName(const QString& name);
QString keyAccountId(const QByteArray& publicKey);
QString keyHandle(const QByteArray& publicKey);
QString keyProofMessage(const QString& challenge, const QString& name,
                        const QString& publicKeyText);
