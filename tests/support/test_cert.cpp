/*
 * Creates a self-signed ECDSA certificate on the SECP256R1 curve with GnuTLS and writes it and its
 * key as PEM files in a folder. The raw handles are wrapped in TlsPrivateKey and TlsCertificate
 * right after they are made. Every later GnuTLS step is chained through ok, so the first failure
 * skips all the steps after it. Each listed IP becomes an IP-address subject alternative name, and
 * the certificate is marked as a CA and signed with its own key. Any failure gives a TestCert with
 * empty paths.
 */
#include "support/test_cert.h"

#include "net/quic_handles.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <ctime>
#include <gnutls/abstract.h>

namespace {

// Frees the buffer GnuTLS allocated whether or not the write succeeded; returns true only if the
// file opened and every byte was written.
bool save(const QString& path, gnutls_datum_t data) {
    QFile out(path);
    const bool ok =
        out.open(QIODevice::WriteOnly) &&
        out.write(reinterpret_cast<const char*>(data.data), qint64(data.size)) == qint64(data.size);
    gnutls_free(data.data);
    return ok;
}

} // namespace

TestCert writeTestCert(const QString& folder, const QStringList& ips) {
    gnutls_x509_privkey_t rawKey = nullptr;
    gnutls_x509_crt_t rawCert = nullptr;
    // A failure here returns empty paths before any wrapper exists.
    if (gnutls_x509_privkey_init(&rawKey) < 0)
        return {};
    TlsPrivateKey key(rawKey);
    if (gnutls_x509_crt_init(&rawCert) < 0)
        return {};
    TlsCertificate cert(rawCert);
    // Valid from an hour before now until a day after, so a small clock difference does not make
    // it not yet valid.
    const std::time_t now = std::time(nullptr);
    const unsigned char serial[] = {0x2a};
    // Basic constraints with CA set and -1 for no path-length limit let the certificate act as its
    // own authority.
    bool ok =
        gnutls_x509_privkey_generate(key.get(), GNUTLS_PK_ECDSA,
                                     GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0) >= 0 &&
        gnutls_x509_crt_set_version(cert.get(), 3) >= 0 &&
        gnutls_x509_crt_set_serial(cert.get(), serial, sizeof serial) >= 0 &&
        gnutls_x509_crt_set_activation_time(cert.get(), now - 3600) >= 0 &&
        gnutls_x509_crt_set_expiration_time(cert.get(), now + 24 * 3600) >= 0 &&
        gnutls_x509_crt_set_dn_by_oid(cert.get(), GNUTLS_OID_X520_COMMON_NAME, 0, "mivo test", 9) >=
            0 &&
        gnutls_x509_crt_set_basic_constraints(cert.get(), 1, -1) >= 0 &&
        gnutls_x509_crt_set_key(cert.get(), key.get()) >= 0;
    for (const QString& ip : ips) {
        const QHostAddress host(ip);
        const quint32 v4 = host.toIPv4Address();
        const unsigned char bytes[] = {quint8(v4 >> 24), quint8(v4 >> 16), quint8(v4 >> 8),
                                       quint8(v4)};
        // GNUTLS_FSAN_APPEND keeps the earlier entries, so every address in the list ends up in
        // the certificate.
        ok = ok && gnutls_x509_crt_set_subject_alt_name(cert.get(), GNUTLS_SAN_IPADDRESS, bytes,
                                                        sizeof bytes, GNUTLS_FSAN_APPEND) >= 0;
    }
    // The same certificate is both issuer and subject, making it self-signed, with SHA-256.
    ok = ok && gnutls_x509_crt_sign2(cert.get(), cert.get(), key.get(), GNUTLS_DIG_SHA256, 0) >= 0;
    gnutls_datum_t certPem{};
    gnutls_datum_t keyPem{};
    ok = ok && gnutls_x509_crt_export2(cert.get(), GNUTLS_X509_FMT_PEM, &certPem) >= 0;
    ok = ok && gnutls_x509_privkey_export2(key.get(), GNUTLS_X509_FMT_PEM, &keyPem) >= 0;
    const QDir dir(folder);
    TestCert out{dir.filePath(QStringLiteral("cert.pem")), dir.filePath(QStringLiteral("key.pem"))};
    // The paths are returned only if both files were written.
    ok = ok && save(out.certFile, certPem) && save(out.keyFile, keyPem);
    return ok ? out : TestCert{};
}
