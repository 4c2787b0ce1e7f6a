#pragma once

#include "net/c_handle.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <ngtcp2/ngtcp2.h>

// The owned C handles of the peer transport.
using TlsPrivateKey = CHandle<gnutls_x509_privkey_t, gnutls_x509_privkey_deinit>;
using TlsCertificate = CHandle<gnutls_x509_crt_t, gnutls_x509_crt_deinit>;
using TlsCredentials =
    CHandle<gnutls_certificate_credentials_t, gnutls_certificate_free_credentials>;
using TlsSession = CHandle<gnutls_session_t, gnutls_deinit>;
using QuicConn = CHandle<ngtcp2_conn*, ngtcp2_conn_del>;
