/*
 * Turns a device's 32-byte Ed25519 seed into GnuTLS credentials. The seed is wrapped as a PKCS#8
 * key, a self-signed X.509 certificate is made over that key, and both are loaded into a
 * credentials object that the endpoint presents. peerKey works the other way on a live session: it
 * pulls the raw Ed25519 public key out of the peer's first certificate. Each GnuTLS failure while
 * building becomes a QuicError that names the step.
 */
#include "net/tls_identity.h"

#include "identity/device_key.h"
#include "net/quic_error.h"

#include <ctime>

namespace {

// Negative GnuTLS return codes are errors; the message joins the step name with GnuTLS's own text
// for the code.
void check(int rc, const char* step) {
    if (rc < 0)
        throw QuicError(std::string(step) + ": " + gnutls_strerror(rc));
}

// The datum borrows the array's bytes without copying them, so the array must outlive every use of
// the datum.
gnutls_datum_t datum(const QByteArray& bytes) {
    return {reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData())),
            unsigned(bytes.size())};
}

// An Ed25519 private key in PKCS#8 DER is this fixed prefix and the seed.
QByteArray pkcs8(const QByteArray& seed) {
    static const unsigned char prefix[] = {0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                                           0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
    return QByteArray(reinterpret_cast<const char*>(prefix), sizeof prefix) + seed;
}

} // namespace

TlsIdentity TlsIdentity::fromSeed(const QByteArray& seed) {
    // The seed is checked first, so a seed of the wrong length fails before any GnuTLS object is
    // made.
    const auto pair = DeviceKey::fromSeed(seed);
    if (!pair)
        throw QuicError("secret is not 32 bytes");

    gnutls_x509_privkey_t rawKey = nullptr;
    check(gnutls_x509_privkey_init(&rawKey), "key");
    TlsPrivateKey key(rawKey);
    const QByteArray der = pkcs8(seed);
    const gnutls_datum_t derDatum = datum(der);
    check(gnutls_x509_privkey_import(key.get(), &derDatum, GNUTLS_X509_FMT_DER), "key import");

    gnutls_x509_crt_t rawCert = nullptr;
    check(gnutls_x509_crt_init(&rawCert), "certificate");
    TlsCertificate cert(rawCert);
    const std::time_t now = std::time(nullptr);
    const unsigned char serial[] = {0x01};
    check(gnutls_x509_crt_set_version(cert.get(), 3), "certificate version");
    check(gnutls_x509_crt_set_serial(cert.get(), serial, sizeof serial), "certificate serial");
    // Validity starts a day back, so a peer whose clock runs somewhat behind still accepts the
    // certificate, and it lasts about ten years.
    check(gnutls_x509_crt_set_activation_time(cert.get(), now - 24 * 3600), "certificate start");
    check(gnutls_x509_crt_set_expiration_time(cert.get(), now + 10L * 365 * 24 * 3600),
          "certificate end");
    check(gnutls_x509_crt_set_dn_by_oid(cert.get(), GNUTLS_OID_X520_COMMON_NAME, 0, "mivo", 4),
          "certificate name");
    check(gnutls_x509_crt_set_key(cert.get(), key.get()), "certificate key");
    // The certificate is both subject and issuer, signed with the device key itself.
    check(gnutls_x509_crt_sign2(cert.get(), cert.get(), key.get(), GNUTLS_DIG_SHA512, 0),
          "certificate signature");

    gnutls_certificate_credentials_t rawCredentials = nullptr;
    check(gnutls_certificate_allocate_credentials(&rawCredentials), "credentials");
    TlsIdentity identity;
    identity.credentials_.reset(rawCredentials);
    gnutls_x509_crt_t chain[] = {cert.get()};
    // GnuTLS keeps its own copies of the key and the certificate.
    check(gnutls_certificate_set_x509_key(identity.credentials_.get(), chain, 1, key.get()),
          "credentials key");
    identity.publicKey_ = pair->publicKey;
    return identity;
}

std::optional<QByteArray> peerKey(gnutls_session_t session) {
    // Any peer certificate type other than X.509 yields none.
    if (gnutls_certificate_type_get2(session, GNUTLS_CTYPE_PEERS) != GNUTLS_CRT_X509)
        return std::nullopt;
    unsigned count = 0;
    const gnutls_datum_t* certs = gnutls_certificate_get_peers(session, &count);
    if (!certs || count == 0)
        return std::nullopt;
    gnutls_x509_crt_t raw = nullptr;
    if (gnutls_x509_crt_init(&raw) < 0)
        return std::nullopt;
    TlsCertificate cert(raw);
    if (gnutls_x509_crt_import(cert.get(), &certs[0], GNUTLS_X509_FMT_DER) < 0)
        return std::nullopt;
    if (gnutls_x509_crt_get_pk_algorithm(cert.get(), nullptr) != GNUTLS_PK_EDDSA_ED25519)
        return std::nullopt;
    gnutls_ecc_curve_t curve{};
    gnutls_datum_t x{};
    // The call copies the key into x, which is then freed with gnutls_free once it has been copied
    // into the QByteArray.
    if (gnutls_x509_crt_get_pk_ecc_raw(cert.get(), &curve, &x, nullptr) < 0)
        return std::nullopt;
    QByteArray key(reinterpret_cast<const char*>(x.data), int(x.size));
    gnutls_free(x.data);
    // Curve and size are checked again after reading, so only a 32-byte Ed25519 key is returned.
    if (curve != GNUTLS_ECC_CURVE_ED25519 || key.size() != 32)
        return std::nullopt;
    return key;
}
