/*
 * Tests the Ed25519 device key. It covers deriving a key pair from a 32-byte seed, signing the
 * sign-in proof message, the unpadded URL-safe base64 text form of keys and signatures, and
 * key-name cleanup. It also covers how MivoState creates its stored seed once and replaces it from
 * a snapshot. The local helper checks signatures with libsodium directly, so each signature is
 * verified apart from the signing code under test.
 */
#include "identity/device_key.h"
#include "model/state.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sodium.h>

namespace {

// RFC 8032, section 7.1, test 1.
const QByteArray kSeed =
    QByteArray::fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
const QByteArray kPublic =
    QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
// Signature of the empty message under kSeed; the first test checks it against an empty
// QByteArray.
const QByteArray kEmptySignature = QByteArray::fromHex(
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b4"
    "6bd25bf5f0595bbe24655141438e7a100b");

bool verifies(const QByteArray& signature, const QByteArray& message, const QByteArray& publicKey) {
    // The length is checked first because crypto_sign_verify_detached reads exactly
    // crypto_sign_BYTES (64) bytes from the pointer. Any other size counts as a failed
    // verification. Only a libsodium result of 0 means the signature verifies.
    return signature.size() == crypto_sign_BYTES &&
           crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.constData()),
               reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()),
               reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

} // namespace

TEST(DeviceKey, Rfc8032VectorOne) {
    const auto key = DeviceKey::fromSeed(kSeed);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->publicKey, kPublic);
    EXPECT_TRUE(verifies(kEmptySignature, QByteArray(), key->publicKey));
    EXPECT_EQ(keyAccountId(key->publicKey),
              "key:d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    // The handle is the first eight hex characters of the public key, which are its first four
    // bytes, as the account id above shows.
    EXPECT_EQ(key->handle(), "d75a9801");
    // Thirty-two bytes in unpadded base64url take 43 characters: 256 bits divided by 6 is 42.7,
    // which rounds up to 43.
    EXPECT_EQ(key->publicKeyEncoded(), "11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo");
    // A 31-byte seed yields no key, so fromSeed accepts only the full seed length.
    EXPECT_FALSE(DeviceKey::fromSeed(kSeed.left(31)));
}

TEST(DeviceKey, ProofSignatureVerifiesOverTheProofMessage) {
    const auto key = DeviceKey::fromSeed(kSeed);
    ASSERT_TRUE(key);
    // The challenge holds a non-Latin character, so the check also covers the UTF-8 encoding of
    // the proof message.
    const QString signature = key->signProof(QStringLiteral("chal-ឈ"), QStringLiteral("Laptop"));
    // A 64-byte signature takes 86 characters: 512 bits divided by 6 is 85.3, which rounds up to
    // 86.
    EXPECT_EQ(signature.size(), 86);
    // The message lines are the version tag, the challenge, the encoded public key and the key
    // name, each ending in a newline.
    const QByteArray message = QStringLiteral("mivo-key/1\nchal-ឈ\n"
                                              "11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo\n"
                                              "Laptop\n")
                                   .toUtf8();
    EXPECT_TRUE(verifies(*decodeKey(signature), message, kPublic));
    // One extra byte must break verification, so the signature binds the exact message.
    EXPECT_FALSE(verifies(*decodeKey(signature), message + "x", kPublic));
}

TEST(DeviceKey, GeneratedKeysAreFreshPairs) {
    const DeviceKey a = DeviceKey::generate();
    const DeviceKey b = DeviceKey::generate();
    EXPECT_EQ(a.seed.size(), 32);
    // Two calls must give different seeds, so generate draws fresh random bytes each time.
    EXPECT_NE(a.seed, b.seed);
    // Rebuilding from the stored seed gives the same public key, which is what lets a saved seed
    // restore the identity.
    EXPECT_EQ(DeviceKey::fromSeed(a.seed)->publicKey, a.publicKey);
}

TEST(DeviceKey, KeyTextForm) {
    // The leading bytes fb ff give the bits 111110 111111 1111.., which are alphabet indexes 62,
    // 63 and 60. In the URL-safe alphabet these are '-', '_' and '8'.
    const QByteArray bytes = QByteArray::fromHex("fbff") + QByteArray(30, '\x01');
    const QString text = encodeKey(bytes);
    EXPECT_EQ(text.size(), 43);
    // The text form carries no '=' padding.
    EXPECT_FALSE(text.contains(QLatin1Char('=')));
    EXPECT_TRUE(text.startsWith(QStringLiteral("-_8")));
    EXPECT_EQ(decodeKey(text), bytes);
}

// Decoding accepts optional trailing padding, and an empty string gives an empty array rather than
// a failure. It rejects a lone character, which cannot hold a whole byte. It also rejects the
// standard-alphabet '+' and '/', whitespace, an inner '=' and a trailing newline.
TEST(DeviceKey, DecodeKeyEdges) {
    const struct {
        const char* text;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"", QByteArray()},
        {"AA", QByteArray(1, '\0')},
        {"AAA", QByteArray(2, '\0')},
        {"AA==", QByteArray(1, '\0')},
        {"-_8", QByteArray::fromHex("fbff")},
        {"A", std::nullopt},
        {"+/8", std::nullopt},
        {"AA AA", std::nullopt},
        {"A=A", std::nullopt},
        {"AA\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeKey(QString::fromLatin1(c.text)), c.bytes) << c.text;
    // Non-Latin text is rejected as well.
    EXPECT_EQ(decodeKey(QStringLiteral("ឈឈ")), std::nullopt);
}

TEST(DeviceKey, KeyNameAndProofMessage) {
    // Outer spaces are trimmed, and CR and LF each become a space, so the two-character line break
    // leaves two spaces between the words.
    EXPECT_EQ(normalizeKeyName(QStringLiteral("  My\r\nPC  ")), "My  PC");
    // Names are cut to 80 characters.
    EXPECT_EQ(normalizeKeyName(QString(100, QLatin1Char('x'))), QString(80, QLatin1Char('x')));
    EXPECT_EQ(normalizeKeyName(QStringLiteral("\n")), "");
    // The second argument is the name and the third is the encoded key, but the message puts the
    // key line before the name. So "P" lands on the key line, and the empty name gives a blank
    // last line.
    EXPECT_EQ(keyProofMessage(QStringLiteral("c"), QString(), QStringLiteral("P")),
              "mivo-key/1\nc\nP\n\n");
}

TEST(DeviceKey, StoreKeyIsCreatedOnceAndSnapshotSeedsAreChecked) {
    QTemporaryDir dir;
    MivoState state(
        PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("m.ini"))));
    // The first call creates a seed and stores it in keySeed. The next call returns the same
    // public key rather than generating a new one.
    const DeviceKey first = state._deviceKey();
    EXPECT_EQ(state.keySeed, first.seed);
    EXPECT_EQ(state._deviceKey().publicKey, first.publicKey);

    // Snapshot seeds one byte short or one byte long are ignored, and the current key stays.
    for (const QByteArray& wrong : {kSeed.left(31), kSeed + "x"}) {
        state.apply(Json{{"keySeed", toStd(encodeKey(wrong))}});
        EXPECT_EQ(state._deviceKey().publicKey, first.publicKey);
    }
    // A full 32-byte seed from a snapshot replaces the key.
    state.apply(Json{{"keySeed", toStd(encodeKey(kSeed))}});
    EXPECT_EQ(state._deviceKey().publicKey, kPublic);
}
