#pragma once

#include "net/quic_handles.h"

#include <QByteArray>
#include <optional>

// The endpoint's TLS identity: a self-signed certificate over its Ed25519 key,
// presented on both sides of every handshake.
class TlsIdentity {
public:
    // Throws QuicError when the seed is not 32 bytes or GnuTLS refuses it.
    static TlsIdentity fromSeed(const QByteArray& seed);

    const QByteArray& publicKey() const { return publicKey_; }
    gnutls_certificate_credentials_t credentials() const { return credentials_.get(); }

private:
    QByteArray publicKey_;
    TlsCredentials credentials_;
};

// The raw 32-byte Ed25519 key of the peer's first certificate; none when the
// peer sent no certificate or one over another kind of key.
std::optional<QByteArray> peerKey(gnutls_session_t session);
