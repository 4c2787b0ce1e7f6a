/*
 * Derives the install's Ed25519 key pair with libsodium, and the text forms built from it.
 * DeviceKey keeps only the seed and the public key. The secret key is rebuilt from the seed for
 * each signature and wiped afterwards. Key text is URL-safe Base64 without padding, and the key
 * proof signs a fixed-format message made of the challenge, the key text and the name.
 */
#include "identity/device_key.h"

#include "model/json_read.h"
#include "phone/z_base32.h"

#include <QRegularExpression>
#include <sodium.h>

namespace {

void ensureSodium() {
    // The function-local static makes sodium_init run once, before the first key or random
    // operation.
    static const bool ready = sodium_init() >= 0;
    Q_UNUSED(ready);
}

DeviceKey pairFromSeed(const QByteArray& seed) {
    ensureSodium();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.constData()));
    // Only the public half is returned, so the secret-key buffer is zeroed before leaving.
    sodium_memzero(sk, sizeof sk);
    return DeviceKey{seed, QByteArray(reinterpret_cast<const char*>(pk), sizeof pk)};
}

} // namespace

DeviceKey DeviceKey::generate() {
    ensureSodium();
    QByteArray seed(crypto_sign_SEEDBYTES, Qt::Uninitialized);
    randombytes_buf(seed.data(), size_t(seed.size()));
    return pairFromSeed(seed);
}

std::optional<DeviceKey> DeviceKey::fromSeed(const QByteArray& seed) {
    if (seed.size() != crypto_sign_SEEDBYTES)
        return std::nullopt;
    return pairFromSeed(seed);
}

QString DeviceKey::handle() const {
    return keyHandle(publicKey);
}

QString DeviceKey::publicKeyEncoded() const {
    return encodeKey(publicKey);
}

QString DeviceKey::endpointId() const {
    return z32Encode(publicKey);
}

QString DeviceKey::signProof(const QString& challenge, const QString& name) const {
    // The signed message includes the encoded public key, which binds the signature to this key as
    // well as to the challenge and the name.
    return encodeKey(sign(keyProofMessage(challenge, name, encodeKey(publicKey)).toUtf8()));
}

QByteArray DeviceKey::sign(const QByteArray& message) const {
    ensureSodium();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.constData()));
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.constData()),
                         size_t(message.size()), sk);
    sodium_memzero(sk, sizeof sk);
    return QByteArray(reinterpret_cast<const char*>(sig), sizeof sig);
}

QString encodeKey(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> decodeKey(const QString& text) {
    static const QRegularExpression urlSafe(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]*=*")));
    // The pattern admits only URL-safe characters followed by optional "=" signs, and padding is
    // then completed to a multiple of four. Example: "AAA" becomes "AAA=" and decodes to two zero
    // bytes.
    if (!urlSafe.match(text).hasMatch())
        return std::nullopt;
    QByteArray padded = text.toLatin1();
    while (padded.size() % 4 != 0)
        padded.append('=');
    auto result = QByteArray::fromBase64Encoding(
        padded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return result.decoded;
}

QString normalizeKeyName(const QString& name) {
    return jread::clipLine(name, 80);
}

QString keyAccountId(const QByteArray& publicKey) {
    return QStringLiteral("key:") + QString::fromLatin1(publicKey.toHex());
}

QString keyHandle(const QByteArray& publicKey) {
    // Example: a key whose hex starts 3fa0b1c2d4 gives the account id "key:3fa0b1c2d4…" and the
    // handle "3fa0b1c2", its first eight hex digits.
    return keyAccountId(publicKey).mid(4, 8);
}

QString keyProofMessage(const QString& challenge, const QString& name,
                        const QString& publicKeyText) {
    // Each field ends with a newline, e.g. "mivo-key/1\nC\nK\nN\n" for challenge C, key text K and
    // name N. A verifier has to rebuild exactly this text for the signature to check.
    return QStringLiteral("mivo-key/1\n") + challenge + QLatin1Char('\n') + publicKeyText +
           QLatin1Char('\n') + name + QLatin1Char('\n');
}
