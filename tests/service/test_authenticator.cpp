/*
 * Builds WebAuthn registration and assertion data with real keys, so the service's verification
 * can be tested end to end. Each TestAuthenticator owns a P-256 credential key, an Ed25519 key
 * pair and a separate P-256 attestation key; its Key choice picks which credential key create and
 * sign use. create encodes the public key as a COSE map inside the authenticator data and wraps it
 * in a CBOR attestation object. sign builds the shorter assertion authenticator data and signs it
 * with the same key. Both sign the authenticator data followed by the SHA-256 of the client data
 * JSON.
 */
#include "service/test_authenticator.h"

#include "model/json_text.h"

#include <QCryptographicHash>
#include <cbor.h>
#include <gnutls/abstract.h>
#include <gnutls/x509.h>
#include <sodium.h>
#include <stdexcept>

namespace {

// GnuTLS reports failure through negative return codes; this turns any of them into an exception
// carrying the library's message, so callers need no error paths.
void must(int rc) {
    if (rc < 0)
        throw std::runtime_error(gnutls_strerror(rc));
}

QByteArray sha256(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

// Copies a buffer that GnuTLS allocated and then frees it, so datum.data must not be used
// afterwards.
QByteArray taken(gnutls_datum_t& datum) {
    QByteArray out(reinterpret_cast<const char*>(datum.data), qsizetype(datum.size));
    gnutls_free(datum.data);
    return out;
}

// A P-256 key of GnuTLS: DER signatures over SHA-256, and its point.
class EcKey {
public:
    EcKey() {
        // Each EcKey generates a fresh P-256 key pair when constructed; copying is deleted because
        // two copies would deinit the same handle.
        must(gnutls_privkey_init(&key_));
        must(gnutls_privkey_generate2(key_, GNUTLS_PK_ECDSA,
                                      GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0, nullptr,
                                      0));
    }
    ~EcKey() { gnutls_privkey_deinit(key_); }
    EcKey(const EcKey&) = delete;
    EcKey& operator=(const EcKey&) = delete;

    QByteArray sign(const QByteArray& data) const {
        gnutls_datum_t in{reinterpret_cast<unsigned char*>(const_cast<char*>(data.constData())),
                          unsigned(data.size())};
        gnutls_datum_t out;
        // The hash is computed inside GnuTLS, so data is the raw message; the result is a
        // DER-encoded ECDSA signature.
        must(gnutls_privkey_sign_data(key_, GNUTLS_DIG_SHA256, 0, &in, &out));
        return taken(out);
    }
    // x and y, 32 bytes each.
    std::pair<QByteArray, QByteArray> point() const {
        gnutls_ecc_curve_t curve;
        gnutls_datum_t x, y;
        // With the no-leading-zero flag a coordinate can come back shorter than 32 bytes; padded
        // puts zeros in front, so a 31-byte x becomes 32 bytes with one zero byte first.
        must(gnutls_privkey_export_ecc_raw2(key_, &curve, &x, &y, nullptr,
                                            GNUTLS_EXPORT_FLAG_NO_LZ));
        const auto padded = [](QByteArray v) { return QByteArray(32 - v.size(), '\0') + v; };
        return {padded(taken(x)), padded(taken(y))};
    }
    // A self-signed certificate over this key, DER.
    QByteArray certificate() const {
        gnutls_x509_crt_t crt;
        gnutls_pubkey_t pub;
        must(gnutls_x509_crt_init(&crt));
        must(gnutls_pubkey_init(&pub));
        must(gnutls_pubkey_import_privkey(pub, key_, 0, 0));
        must(gnutls_x509_crt_set_pubkey(crt, pub));
        must(gnutls_x509_crt_set_version(crt, 3));
        const unsigned char serial[] = {1};
        must(gnutls_x509_crt_set_serial(crt, serial, sizeof serial));
        // Valid from a minute before creation until an hour after, with serial 1; the
        // certificate's issuer is the certificate itself.
        must(gnutls_x509_crt_set_activation_time(crt, time(nullptr) - 60));
        must(gnutls_x509_crt_set_expiration_time(crt, time(nullptr) + 3600));
        must(gnutls_x509_crt_set_dn(crt, "CN=Test Authenticator,OU=Authenticator Attestation",
                                    nullptr));
        must(gnutls_x509_crt_privkey_sign(crt, crt, key_, GNUTLS_DIG_SHA256, 0));
        gnutls_datum_t der;
        must(gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_DER, &der));
        gnutls_pubkey_deinit(pub);
        gnutls_x509_crt_deinit(crt);
        return taken(der);
    }

private:
    gnutls_privkey_t key_ = nullptr;
};

struct CborFree {
    // cbor_decref drops one reference and frees the item when none remain, so a Cbor holds exactly
    // one reference.
    void operator()(cbor_item_t* item) const { cbor_decref(&item); }
};
using Cbor = std::unique_ptr<cbor_item_t, CborFree>;

cbor_item_t* bytes(const QByteArray& data) {
    return cbor_build_bytestring(reinterpret_cast<const unsigned char*>(data.constData()),
                                 size_t(data.size()));
}

cbor_item_t* integer(int value) {
    // Only values from -256 to 255 fit. A negative value is stored as -1 - value, so -7 is encoded
    // as negative integer 6.
    return value >= 0 ? cbor_build_uint8(uint8_t(value)) : cbor_build_negint8(uint8_t(-1 - value));
}

void put(cbor_item_t* map, cbor_item_t* key, cbor_item_t* value) {
    // cbor_move hands the caller's reference to the map, so key and value must be fresh items that
    // nothing else will release.
    cbor_map_add(map, cbor_pair{cbor_move(key), cbor_move(value)});
}

QByteArray encoded(const Cbor& item) {
    unsigned char* buffer = nullptr;
    size_t capacity = 0;
    // libcbor allocates the buffer itself, so it is released with free once copied; a
    // serialization that fails returns length 0 and yields an empty array.
    const size_t length = cbor_serialize_alloc(item.get(), &buffer, &capacity);
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(length));
    free(buffer);
    return out;
}

QByteArray clientDataFor(const char* type, const QString& challenge, const QString& origin) {
    // These exact bytes are hashed into what gets signed, so the verifier must hash the client
    // data as received and not re-serialize it.
    const Json data{{"type", type},
                    {"challenge", toStd(challenge)},
                    {"origin", toStd(origin)},
                    {"crossOrigin", false}};
    return QByteArray::fromStdString(dumpJson(data));
}

QByteArray bigEndian(quint32 value, int width) {
    // Writes the low width bytes, most significant first, so bigEndian(32, 2) gives 0x00 0x20.
    QByteArray out;
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
    return out;
}

} // namespace

struct TestAuthenticator::Keys {
    EcKey ec;
    EcKey attestation;
    unsigned char edPublic[crypto_sign_PUBLICKEYBYTES];
    unsigned char edSecret[crypto_sign_SECRETKEYBYTES];
};

TestAuthenticator::TestAuthenticator(Key key)
    : keys_(std::make_unique<Keys>())
    , key_(key) {
    // Every authenticator makes all three keys, whichever Key it was given, plus a random 32-byte
    // credential id.
    crypto_sign_keypair(keys_->edPublic, keys_->edSecret);
    credentialId = QByteArray(32, Qt::Uninitialized);
    randombytes_buf(credentialId.data(), size_t(credentialId.size()));
}

TestAuthenticator::~TestAuthenticator() = default;

namespace {

QByteArray edSign(const unsigned char* secret, const QByteArray& data) {
    QByteArray sig(crypto_sign_BYTES, Qt::Uninitialized);
    // Writes a detached signature of crypto_sign_BYTES bytes; the signed length output is not
    // needed and is passed as null.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         quint64(data.size()), secret);
    return sig;
}

} // namespace

TestAuthenticator::Created TestAuthenticator::create(const QString& challenge, const QString& rpId,
                                                     const QString& origin, Attest attest) {
    const bool ec = key_ == Key::es256;
    // COSE key map: label 1 is the key type (2 for EC2, 1 for OKP), label 3 the algorithm (-7
    // ES256, -8 EdDSA), label -1 the curve (1 P-256, 6 Ed25519), -2 and -3 the coordinates. An
    // Ed25519 key has only -2, so its map holds four entries instead of five.
    Cbor cose(cbor_new_definite_map(ec ? 5 : 4));
    put(cose.get(), integer(1), integer(ec ? 2 : 1));
    put(cose.get(), integer(3), integer(ec ? -7 : -8));
    put(cose.get(), integer(-1), integer(ec ? 1 : 6));
    if (ec) {
        const auto [x, y] = keys_->ec.point();
        put(cose.get(), integer(-2), bytes(x));
        put(cose.get(), integer(-3), bytes(y));
    } else {
        put(cose.get(), integer(-2),
            bytes(QByteArray(reinterpret_cast<const char*>(keys_->edPublic),
                             crypto_sign_PUBLICKEYBYTES)));
    }
    // Flag bits: 0x01 user present (dropped when userPresent is false), 0x04 user verified, 0x40
    // attested credential data follows.
    const char flags = char((userPresent ? 0x01 : 0) | 0x04 | 0x40);
    // RP id hash (32 bytes), flags (1), counter (4), an all-zero AAGUID (16), credential id length
    // (2), the id, then the COSE key; with the 32-byte id, the COSE key starts at byte 87.
    const QByteArray authData = sha256(rpId.toUtf8()) + flags + bigEndian(counter, 4) +
                                QByteArray(16, '\0') + bigEndian(quint32(credentialId.size()), 2) +
                                credentialId + encoded(cose);
    Created out;
    out.clientData = clientDataFor("webauthn.create", challenge, origin);
    const QByteArray signedPart = authData + sha256(out.clientData);

    // A definite map must declare its size up front, matching the puts below: none has no entries,
    // self has alg and sig, certificate adds x5c.
    Cbor statement(cbor_new_definite_map(attest == Attest::none          ? 0
                                         : attest == Attest::certificate ? 3
                                                                         : 2));
    if (attest == Attest::self) {
        put(statement.get(), cbor_build_string("alg"), integer(ec ? -7 : -8));
        put(statement.get(), cbor_build_string("sig"),
            bytes(ec ? keys_->ec.sign(signedPart) : edSign(keys_->edSecret, signedPart)));
    } else if (attest == Attest::certificate) {
        // The attestation key is always P-256, so certificate attestation uses -7 even for an
        // Ed25519 credential.
        put(statement.get(), cbor_build_string("alg"), integer(-7));
        put(statement.get(), cbor_build_string("sig"), bytes(keys_->attestation.sign(signedPart)));
        cbor_item_t* chain = cbor_new_definite_array(1);
        cbor_array_push(chain, cbor_move(bytes(keys_->attestation.certificate())));
        put(statement.get(), cbor_build_string("x5c"), chain);
    }
    Cbor object(cbor_new_definite_map(3));
    put(object.get(), cbor_build_string("fmt"),
        cbor_build_string(attest == Attest::none ? "none" : "packed"));
    // The map's reference comes from cbor_incref because statement still holds its own and
    // releases it when it goes out of scope.
    put(object.get(), cbor_build_string("attStmt"), cbor_incref(statement.get()));
    put(object.get(), cbor_build_string("authData"), bytes(authData));
    out.attestationObject = encoded(object);
    return out;
}

TestAuthenticator::Signed TestAuthenticator::sign(const QString& challenge, const QString& rpId,
                                                  const QString& origin) {
    // create leaves counter alone; each sign raises it first, so the first assertion from a fresh
    // authenticator carries 1.
    ++counter;
    Signed out;
    out.id = credentialId;
    out.clientData = clientDataFor("webauthn.get", challenge, origin);
    // No 0x40 flag: an assertion carries no credential data, so its authenticator data is just the
    // 37-byte header.
    const char flags = char((userPresent ? 0x01 : 0) | 0x04);
    out.authData = sha256(rpId.toUtf8()) + flags + bigEndian(counter, 4);
    const QByteArray signedPart = out.authData + sha256(out.clientData);
    out.signature =
        key_ == Key::es256 ? keys_->ec.sign(signedPart) : edSign(keys_->edSecret, signedPart);
    return out;
}
