/*
 * Runs one QUIC connection over ngtcp2, secured by GnuTLS TLS 1.3 with Ed25519 peer keys, for both
 * the dialing and the accepting side. _read feeds received packets in, _flush writes outgoing
 * ones, _expire handles timers and _deadline says when they are next due; ngtcp2 and GnuTLS call
 * back through the captureless callback table, which finds this object through the user pointer
 * and the ref_ link. State moves from handshake to open, then to closing or draining, then to
 * gone; waitOpen, acceptStream and readDatagram are coroutines that sleep on waiter sets woken by
 * state changes, arrivals and closes. Connection ids are reported to the endpoint's routing table
 * as they are issued and retired, and path changes go through the PathPunch helper, started once
 * the connection opens.
 */
#include "net/quic_connection.h"

#include "net/path_names.h"
#include "net/quic_endpoint.h"
#include "net/quic_error.h"
#include "net/socket_address.h"
#include "net/tls_identity.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <gnutls/crypto.h>
#include <ngtcp2/ngtcp2_crypto_gnutls.h>

// Monotonic steady-clock time in nanoseconds, the unit ngtcp2 timestamps use; every deadline and
// heard-time in this file is compared against it, so none may come from wall-clock time.
ngtcp2_tstamp quicNow() {
    return ngtcp2_tstamp(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

namespace {

// TLS 1.3 only, with Ed25519 the only handshake signature either side accepts.
constexpr char kPriority[] =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM:+AES-256-GCM:+CHACHA20-POLY1305:"
    "-GROUP-ALL:+GROUP-X25519:+GROUP-SECP256R1:-SIGN-ALL:+SIGN-EDDSA-ED25519:"
    "%DISABLE_TLS13_COMPAT_MODE";
// Length of the ids made by randomCid; ids that ngtcp2 requests later take the size it passes to
// _onNewCid.
constexpr size_t kCidLength = 18;
// Size of the stack buffers that _flush and _enterClosing write packets into.
constexpr size_t kPacketSize = NGTCP2_MAX_PMTUD_UDP_PAYLOAD_SIZE;
constexpr uint64_t kStreamWindow = 256 * 1024;
// Eight full streams would need 8 × 256 KiB = 2 MiB, so once more than four streams are full the 1
// MiB connection window binds first.
constexpr uint64_t kConnectionWindow = 1024 * 1024;
// How many bidirectional streams the peer may have open at once.
constexpr uint64_t kPeerStreams = 8;
// One stream each way for the path messages of hole punching.
constexpr uint64_t kControlStreams = 1;
// Flow-control window for the single unidirectional control stream.
constexpr uint64_t kControlWindow = 16 * 1024;
// Spare connection ids, so that the connection can move between paths.
constexpr uint64_t kConnectionIds = 8;
// Enough for a voice packet; the frame header takes up to 3 bytes of it, and
// a datagram must fit one packet on the smallest path QUIC allows.
constexpr uint64_t kDatagramFrameSize = 1200;
// Subtracted from the peer's advertised frame size in sendDatagram: a peer advertising 1200 allows
// 1197 payload bytes, which kMaxDatagram then lowers to 1100.
constexpr uint64_t kDatagramFrameHeader = 3;
// Hard payload cap for sendDatagram, whatever size the peer allows.
constexpr uint64_t kMaxDatagram = 1100;
// Length of the outgoing datagram queue; the ninth push drops the oldest.
constexpr size_t kDatagramsQueued = 8;
// Factor applied to the bytes received while closing, which caps the bytes of close packets resent
// in reply.
constexpr uint64_t kAmplification = 3;

// Recovers the connection from the user pointer that dial and accept give ngtcp2 (c.get()) and
// that ref_ carries for GnuTLS.
QuicConnection* self(void* user) {
    return static_cast<QuicConnection*>(user);
}

// Getter for ngtcp2_crypto's conn_ref, so its GnuTLS callbacks reach this connection's
// ngtcp2_conn.
ngtcp2_conn* connOf(ngtcp2_crypto_conn_ref* ref) {
    return self(ref->user_data)->_conn();
}

// Draws from GnuTLS's random generator; used for connection ids, fallback reset tokens and
// ngtcp2's rand callback.
void random(uint8_t* dest, size_t size) {
    gnutls_rnd(GNUTLS_RND_RANDOM, dest, size);
}

void randomCallback(uint8_t* dest, size_t size, const ngtcp2_rand_ctx*) {
    random(dest, size);
}

// Makes a kCidLength-byte id with random contents.
ngtcp2_cid randomCid() {
    ngtcp2_cid cid{};
    cid.datalen = kCidLength;
    random(cid.data, cid.datalen);
    return cid;
}

// Copies the id's bytes into a QByteArray, the key used in cids_, retiredCids_ and the endpoint's
// routing calls.
QByteArray cidBytes(const ngtcp2_cid& cid) {
    return QByteArray(reinterpret_cast<const char*>(cid.data), qsizetype(cid.datalen));
}

// GnuTLS peer-verification callback; _initTls set the session pointer to ref_, whose user_data
// leads back here, and a non-zero result aborts the handshake.
int verifyPeer(gnutls_session_t session) {
    auto* ref = static_cast<ngtcp2_crypto_conn_ref*>(gnutls_session_get_ptr(session));
    return self(ref->user_data)->_onVerifyPeer();
}

// GNUTLS_ALPN_MANDATORY lets through a ClientHello without any ALPN at all.
int requireAlpn(gnutls_session_t session, unsigned, unsigned, unsigned, const gnutls_datum_t*) {
    // Runs after the ClientHello is processed; if none of this side's protocols was selected, the
    // error fails the handshake.
    gnutls_datum_t chosen{};
    return gnutls_alpn_get_selected_protocol(session, &chosen) == 0
               ? 0
               : GNUTLS_E_NO_APPLICATION_PROTOCOL;
}

// The dialer gets the client Initial and Retry handlers and the acceptor the client-Initial
// receiver; everything else is shared. Each lambda captures nothing, so it converts to the plain
// function pointer ngtcp2 stores.
ngtcp2_callbacks callbacks(bool dialer) {
    ngtcp2_callbacks cb{};
    if (dialer) {
        cb.client_initial = ngtcp2_crypto_client_initial_cb;
        cb.recv_retry = ngtcp2_crypto_recv_retry_cb;
    } else {
        cb.recv_client_initial = ngtcp2_crypto_recv_client_initial_cb;
    }
    cb.recv_crypto_data = ngtcp2_crypto_recv_crypto_data_cb;
    cb.encrypt = ngtcp2_crypto_encrypt_cb;
    cb.decrypt = ngtcp2_crypto_decrypt_cb;
    cb.hp_mask = ngtcp2_crypto_hp_mask_cb;
    cb.update_key = ngtcp2_crypto_update_key_cb;
    cb.delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb;
    cb.delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb;
    cb.get_path_challenge_data = ngtcp2_crypto_get_path_challenge_data_cb;
    cb.version_negotiation = ngtcp2_crypto_version_negotiation_cb;
    cb.rand = randomCallback;
    // Issues a fresh id and reset token through _onNewCid, which also routes the id.
    cb.get_new_connection_id = [](ngtcp2_conn*, ngtcp2_cid* cid, uint8_t* token, size_t size,
                                  void* user) { return self(user)->_onNewCid(cid, token, size); };
    cb.remove_connection_id = [](ngtcp2_conn*, const ngtcp2_cid* cid, void* user) {
        self(user)->_onRetiredCid(cid);
        return 0;
    };
    cb.handshake_completed = [](ngtcp2_conn*, void* user) {
        return self(user)->_onHandshakeCompleted();
    };
    // ngtcp2 delivers stream data in order, so the offset argument is dropped; the FIN flag
    // becomes the bool passed on.
    cb.recv_stream_data = [](ngtcp2_conn*, uint32_t flags, int64_t id, uint64_t,
                             const uint8_t* data, size_t size, void* user, void*) {
        return self(user)->_onStreamData(id, data, size, flags & NGTCP2_STREAM_DATA_FLAG_FIN);
    };
    cb.stream_open = [](ngtcp2_conn*, int64_t id, void* user) {
        return self(user)->_onStreamOpen(id);
    };
    // A normal close and a reset share _onStreamClose, told apart by its second argument.
    cb.stream_close = [](ngtcp2_conn*, uint32_t, int64_t id, uint64_t, void* user, void*) {
        self(user)->_onStreamClose(id, false);
        return 0;
    };
    cb.stream_reset = [](ngtcp2_conn*, int64_t id, uint64_t, uint64_t, void* user, void*) {
        self(user)->_onStreamClose(id, true);
        return 0;
    };
    // Passes the acknowledged byte range to the stream.
    cb.acked_stream_data_offset = [](ngtcp2_conn*, int64_t id, uint64_t offset, uint64_t size,
                                     void* user, void*) {
        self(user)->_onStreamAcked(id, offset, size);
        return 0;
    };
    // More send credit from the peer clears the stream's blocked flag so _flush picks it up again.
    cb.extend_max_stream_data = [](ngtcp2_conn*, int64_t id, uint64_t, void* user, void*) {
        self(user)->_onStreamUnblocked(id);
        return 0;
    };
    cb.stream_stop_sending = [](ngtcp2_conn*, int64_t id, uint64_t, void* user, void*) {
        self(user)->_onStopSending(id);
        return 0;
    };
    cb.recv_datagram = [](ngtcp2_conn*, uint32_t, const uint8_t* data, size_t size, void* user) {
        self(user)->_onDatagram(data, size);
        return 0;
    };
    // Only records the reason; since failure_ is then set, later closing code keeps this message.
    cb.recv_stateless_reset = [](ngtcp2_conn*, const ngtcp2_pkt_stateless_reset*, void* user) {
        self(user)->_onStatelessReset();
        return 0;
    };
    // Reduces the validation result to success or failure for PathPunch.
    cb.path_validation = [](ngtcp2_conn*, uint32_t, const ngtcp2_path* path,
                            ngtcp2_path_validation_result result, void* user) {
        self(user)->_onPathValidation(path, result == NGTCP2_PATH_VALIDATION_RESULT_SUCCESS);
        return 0;
    };
    return cb;
}

// Converts the setup's millisecond handshake timeout to ngtcp2's nanoseconds and starts the
// connection clock now.
ngtcp2_settings settings(const QuicSetup& setup) {
    ngtcp2_settings s;
    ngtcp2_settings_default(&s);
    s.initial_ts = quicNow();
    s.handshake_timeout = setup.handshakeTimeoutMs * NGTCP2_MILLISECONDS;
    return s;
}

// Transport limits this side advertises; the peer's limits are read back later from ngtcp2, as in
// sendDatagram.
ngtcp2_transport_params params(const QuicSetup& setup) {
    ngtcp2_transport_params p;
    ngtcp2_transport_params_default(&p);
    p.initial_max_data = kConnectionWindow;
    p.initial_max_stream_data_bidi_local = kStreamWindow;
    p.initial_max_stream_data_bidi_remote = kStreamWindow;
    p.initial_max_streams_bidi = kPeerStreams;
    p.initial_max_streams_uni = kControlStreams;
    p.initial_max_stream_data_uni = kControlWindow;
    p.active_connection_id_limit = kConnectionIds;
    p.max_idle_timeout = setup.idleTimeoutMs * NGTCP2_MILLISECONDS;
    p.max_datagram_frame_size = kDatagramFrameSize;
    return p;
}

} // namespace

// ref_ links GnuTLS's crypto callbacks to this object. pathHeard_ starts at creation, so _silence
// counts from there until a packet arrives on the current path.
QuicConnection::QuicConnection(QuicEndpoint* endpoint, const QuicSetup& setup)
    : endpoint_(endpoint)
    , setup_(setup)
    , pathHeard_(quicNow())
    , punch_(std::make_unique<PathPunch>(*this, endpoint)) {
    ref_.get_conn = connOf;
    ref_.user_data = this;
    // When path_names::isStandIn accepts the setup's remote address, that address is kept in
    // relayPath_.
    if (path_names::isStandIn(reinterpret_cast<const sockaddr*>(&setup_.remote)))
        relayPath_ = fromSockaddr(reinterpret_cast<const sockaddr*>(&setup_.remote));
}

// _teardown returns at once if the connection is already gone.
QuicConnection::~QuicConnection() {
    _teardown("connection released");
}

// The dialer picks both its own id and the peer's initial id at random, and throws QuicError if
// ngtcp2 refuses to create the connection.
std::shared_ptr<QuicConnection> QuicConnection::dial(QuicEndpoint* endpoint, const QuicSetup& setup,
                                                     const QByteArray& remoteKey,
                                                     const QByteArray& alpn) {
    std::shared_ptr<QuicConnection> c(new QuicConnection(endpoint, setup));
    c->dialer_ = true;
    // Checked in _onVerifyPeer: the handshake fails unless the peer's certificate carries this
    // key.
    c->expectedKey_ = remoteKey;
    c->alpn_ = alpn;
    const ngtcp2_cid dcid = randomCid();
    const ngtcp2_cid scid = randomCid();
    const ngtcp2_path path = c->_path();
    const ngtcp2_callbacks cb = callbacks(true);
    const ngtcp2_settings s = settings(setup);
    const ngtcp2_transport_params p = params(setup);
    ngtcp2_conn* raw = nullptr;
    if (const int rc = ngtcp2_conn_client_new(&raw, &dcid, &scid, &path, NGTCP2_PROTO_VER_V1, &cb,
                                              &s, &p, nullptr, c.get());
        rc != 0)
        throw QuicError(std::string("dial: ") + ngtcp2_strerror(rc));
    // conn_ must be set before _initTls, which hands the TLS session to conn_.
    c->conn_.reset(raw);
    c->_initTls(true, {alpn});
    ngtcp2_conn_set_keep_alive_timeout(raw, setup.keepAliveMs * NGTCP2_MILLISECONDS);
    c->cids_.push_back(cidBytes(scid));
    // Only this side's own id is routed, because incoming packets address this connection by it;
    // the endpoint keeps the raw pointer.
    endpoint->_route(cidBytes(scid), c.get());
    return c;
}

// Returns nullptr when ngtcp2 rejects the Initial, though _initTls can still throw.
std::shared_ptr<QuicConnection>
QuicConnection::accept(QuicEndpoint* endpoint, const QuicSetup& setup, const ngtcp2_pkt_hd& initial,
                       const std::vector<QByteArray>& alpns, const ngtcp2_cid* retriedFrom) {
    std::shared_ptr<QuicConnection> c(new QuicConnection(endpoint, setup));
    const ngtcp2_cid scid = randomCid();
    const ngtcp2_path path = c->_path();
    const ngtcp2_callbacks cb = callbacks(false);
    ngtcp2_settings s = settings(setup);
    ngtcp2_transport_params p = params(setup);
    p.original_dcid = initial.dcid;
    // After a Retry the original id is the one from before the Retry, and the id the Retry carried
    // is what the dialer now addresses.
    if (retriedFrom) {
        // The dialer proved its address with our Retry token.
        p.original_dcid = *retriedFrom;
        p.retry_scid = initial.dcid;
        p.retry_scid_present = 1;
        s.token = initial.token;
    }
    // The endpoint derives the reset token for this id, so it can later produce or recognise a
    // reset for it.
    p.stateless_reset_token_present = 1;
    endpoint->_resetToken(scid, p.stateless_reset_token);
    ngtcp2_conn* raw = nullptr;
    // The dialer's source id becomes this side's destination, and the dialer's QUIC version is
    // kept.
    if (ngtcp2_conn_server_new(&raw, &initial.scid, &scid, &path, initial.version, &cb, &s, &p,
                               nullptr, c.get()) != 0)
        return nullptr;
    c->conn_.reset(raw);
    c->_initTls(false, alpns);
    ngtcp2_conn_set_keep_alive_timeout(raw, setup.keepAliveMs * NGTCP2_MILLISECONDS);
    // The dialer's retransmitted Initials still carry the id it chose.
    for (const ngtcp2_cid& cid : {initial.dcid, scid}) {
        c->cids_.push_back(cidBytes(cid));
        endpoint->_route(cidBytes(cid), c.get());
    }
    return c;
}

// Tickets are disabled, so there is no session resumption. Any failing step throws QuicError, and
// the session is stored in tls_ before configuration.
void QuicConnection::_initTls(bool dialer, const std::vector<QByteArray>& alpns) {
    gnutls_session_t raw = nullptr;
    const unsigned flags =
        (dialer ? GNUTLS_CLIENT : GNUTLS_SERVER) | GNUTLS_NO_END_OF_EARLY_DATA | GNUTLS_NO_TICKETS;
    if (gnutls_init(&raw, flags) != 0)
        throw QuicError("tls session");
    tls_.reset(raw);
    const int configured = dialer ? ngtcp2_crypto_gnutls_configure_client_session(raw)
                                  : ngtcp2_crypto_gnutls_configure_server_session(raw);
    if (configured != 0 || gnutls_priority_set_direct(raw, kPriority, nullptr) != 0 ||
        gnutls_credentials_set(raw, GNUTLS_CRD_CERTIFICATE, setup_.identity->credentials()) != 0)
        throw QuicError("tls setup");
    gnutls_session_set_ptr(raw, &ref_);
    gnutls_session_set_verify_function(raw, verifyPeer);
    // Each entry points into the caller's QByteArray rather than holding its own copy of the
    // bytes.
    std::vector<gnutls_datum_t> protocols;
    for (const QByteArray& alpn : alpns)
        protocols.push_back({reinterpret_cast<unsigned char*>(const_cast<char*>(alpn.constData())),
                             unsigned(alpn.size())});
    if (gnutls_alpn_set_protocols(raw, protocols.data(), unsigned(protocols.size()),
                                  GNUTLS_ALPN_MANDATORY) != 0)
        throw QuicError("tls alpn");
    // The acceptor requires a client certificate, so both sides present a key, and it rejects
    // ClientHellos without an agreed protocol.
    if (!dialer) {
        gnutls_certificate_server_set_request(raw, GNUTLS_CERT_REQUIRE);
        gnutls_handshake_set_hook_function(raw, GNUTLS_HANDSHAKE_CLIENT_HELLO, GNUTLS_HOOK_POST,
                                           requireAlpn);
    }
    // From here ngtcp2 drives the handshake through this session.
    ngtcp2_conn_set_tls_native_handle(conn_.get(), raw);
}

// The addresses point into setup_, not into copies, so the returned path refers to this object's
// storage.
ngtcp2_path QuicConnection::_path() {
    ngtcp2_path path{};
    path.local.addr = reinterpret_cast<ngtcp2_sockaddr*>(&setup_.local);
    path.local.addrlen = setup_.localSize;
    path.remote.addr = reinterpret_cast<ngtcp2_sockaddr*>(&setup_.remote);
    path.remote.addrlen = setup_.remoteSize;
    return path;
}

// --- handshake ---------------------------------------------------------------------

int QuicConnection::_onVerifyPeer() {
    // The peer has not yet proved it holds this key; it counts once the
    // handshake completes.
    const auto key = peerKey(tls_.get());
    if (!key) {
        failure_ = "peer presented no Ed25519 certificate";
        return GNUTLS_E_CERTIFICATE_ERROR;
    }
    // Only the dialer compares against an expected key; the acceptor takes any Ed25519 key and
    // learns which one from remoteKey_ once the handshake completes.
    if (dialer_ && *key != expectedKey_) {
        failure_ = "peer presented another key";
        return GNUTLS_E_CERTIFICATE_ERROR;
    }
    candidateKey_ = *key;
    return 0;
}

// A callback failure here makes ngtcp2 fail the packet read, so _read closes the connection
// through _fail. The dialer needs the protocol it asked for, and both sides need a key accepted by
// _onVerifyPeer.
int QuicConnection::_onHandshakeCompleted() {
    gnutls_datum_t chosen{};
    if (gnutls_alpn_get_selected_protocol(tls_.get(), &chosen) != 0) {
        failure_ = "no application protocol";
        return NGTCP2_ERR_CALLBACK_FAILURE;
    }
    const QByteArray protocol(reinterpret_cast<const char*>(chosen.data), qsizetype(chosen.size));
    if ((dialer_ && protocol != alpn_) || candidateKey_.isEmpty()) {
        failure_ = "handshake refused";
        return NGTCP2_ERR_CALLBACK_FAILURE;
    }
    alpn_ = protocol;
    remoteKey_ = candidateKey_;
    // The dialer's first line goes right behind its Finished instead of a
    // round trip later: the acceptor reads no stream before it has checked the
    // dialer's certificate, and a refusal ends the line's stream as any close.
    announce_ = !dialer_;
    // Only the acceptor arms this timer, and only if the peer has not yet used the connection;
    // with firstUseMs 5000, _expire closes it as "unused" 5 s after the handshake unless a stream
    // or datagram arrives first.
    if (!dialer_ && !peerUsed_ && setup_.firstUseMs)
        firstUseDue_ = quicNow() + setup_.firstUseMs * NGTCP2_MILLISECONDS;
    _setState(State::open);
    return 0;
}

// Holding a shared pointer keeps the object alive while suspended; it throws unless the state
// reached is open, using failure_ when one is recorded.
QCoro::Task<> QuicConnection::waitOpen() {
    auto keep = shared_from_this();
    while (state_ == State::handshake)
        co_await stateWaiters_.wait();
    if (state_ != State::open)
        throw QuicError(failure_.empty() ? std::string("handshake failed") : failure_);
}

// Waiters wake on every change and re-check the state themselves; stateHook runs on every change
// too.
void QuicConnection::_setState(State state) {
    state_ = state;
    stateWaiters_.wakeAll();
    if (state == State::open)
        // Not inside the transport's callback that opened the connection.
        QMetaObject::invokeMethod(punch_.get(), &PathPunch::start, Qt::QueuedConnection);
    if (stateHook)
        stateHook();
}

// --- streams -----------------------------------------------------------------------

std::shared_ptr<QuicStream> QuicConnection::openStream() {
    if (!isOpen())
        throw QuicError("connection not open");
    int64_t id = -1;
    // Fails when the peer's limit on open bidirectional streams is used up.
    if (ngtcp2_conn_open_bidi_stream(conn_.get(), &id, nullptr) != 0)
        throw QuicError("no stream credit");
    auto stream = std::make_shared<QuicStream>(this, id);
    streams_[id] = stream;
    return stream;
}

// After close or teardown incoming_ is cleared, so a waiting caller wakes to an empty queue and
// gets the error.
QCoro::Task<std::shared_ptr<QuicStream>> QuicConnection::acceptStream() {
    auto keep = shared_from_this();
    while (incoming_.empty() && (state_ == State::handshake || isOpen()))
        co_await streamWaiters_.wait();
    if (incoming_.empty())
        throw QuicError(failure_.empty() ? std::string("connection closed") : failure_);
    auto stream = incoming_.front();
    incoming_.pop_front();
    co_return stream;
}

int QuicConnection::_onStreamOpen(int64_t id) {
    // Unidirectional peer streams are control streams, handled in _onStreamData; streams opened
    // after a close request are ignored.
    if (!ngtcp2_is_bidi_stream(id) || closeAsked_)
        return 0;
    peerUsed_ = true;
    // Any peer stream disarms the first-use timer.
    firstUseDue_ = 0;
    auto stream = std::make_shared<QuicStream>(this, id);
    streams_[id] = stream;
    incoming_.push_back(stream);
    streamWaiters_.wakeAll();
    return 0;
}

int QuicConnection::_onStreamData(int64_t id, const uint8_t* data, size_t size, bool fin) {
    if (closeAsked_)
        return 0;
    // Data on the peer's unidirectional streams goes to PathPunch; locally opened unidirectional
    // streams are send-only.
    if (!ngtcp2_is_bidi_stream(id)) {
        if (!ngtcp2_conn_is_local_stream(conn_.get(), id))
            punch_->controlData(id, data, size);
        return 0;
    }
    // Data for a stream no longer in streams_ is dropped.
    if (const auto it = streams_.find(id); it != streams_.end())
        it->second->_received(data, size, fin);
    return 0;
}

void QuicConnection::_onStreamClose(int64_t id, bool reset) {
    const auto it = streams_.find(id);
    if (it == streams_.end())
        return;
    // A reset stream stays in streams_ after it ends; a normally closed one is removed.
    it->second->_end(reset ? "stream reset" : "stream closed");
    if (!reset)
        streams_.erase(it);
}

void QuicConnection::_onStreamAcked(int64_t id, uint64_t offset, uint64_t size) {
    if (const auto it = streams_.find(id); it != streams_.end())
        it->second->_acked(offset, size);
}

void QuicConnection::_onStreamUnblocked(int64_t id) {
    if (const auto it = streams_.find(id); it != streams_.end())
        it->second->blocked = false;
}

void QuicConnection::_onStopSending(int64_t id) {
    if (const auto it = streams_.find(id); it != streams_.end())
        it->second->_stopSending();
}

// Returns credit for bytes the reader has consumed on both the stream and the connection limit:
// reading 4 KiB lets the peer send 4 KiB more on each. The flush sends the raised limits.
void QuicConnection::_consumed(int64_t streamId, uint64_t size) {
    if (state_ != State::open && state_ != State::handshake)
        return;
    ngtcp2_conn_extend_max_stream_offset(conn_.get(), streamId, size);
    ngtcp2_conn_extend_max_offset(conn_.get(), size);
    _wantFlush();
}

// --- datagrams ---------------------------------------------------------------------

void QuicConnection::sendDatagram(const QByteArray& bytes) {
    if (!isOpen())
        throw QuicError("connection not open");
    const ngtcp2_transport_params* remote = ngtcp2_conn_get_remote_transport_params(conn_.get());
    // A peer advertising no more than the 3-byte header can carry no payload.
    if (!remote || remote->max_datagram_frame_size <= kDatagramFrameHeader)
        throw QuicError("peer takes no datagrams");
    // With a peer advertising 1200, payloads up to min(1197, 1100) = 1100 bytes pass.
    if (uint64_t(bytes.size()) > remote->max_datagram_frame_size - kDatagramFrameHeader ||
        uint64_t(bytes.size()) > kMaxDatagram)
        throw QuicError("datagram too large");
    // Late voice is worthless: keep only the newest few while the path is busy.
    if (datagramsOut_.size() >= kDatagramsQueued)
        datagramsOut_.pop_front();
    datagramsOut_.push_back(bytes);
    _wantFlush();
}

// Same pattern as acceptStream: it waits while the connection can still deliver and throws once it
// cannot and nothing is queued.
QCoro::Task<QByteArray> QuicConnection::readDatagram() {
    auto keep = shared_from_this();
    while (datagramsIn_.empty() && (state_ == State::handshake || isOpen()))
        co_await datagramWaiters_.wait();
    if (datagramsIn_.empty())
        throw QuicError(failure_.empty() ? std::string("connection closed") : failure_);
    QByteArray bytes = datagramsIn_.front();
    datagramsIn_.pop_front();
    co_return bytes;
}

void QuicConnection::_onDatagram(const uint8_t* data, size_t size) {
    if (closeAsked_)
        return;
    peerUsed_ = true;
    firstUseDue_ = 0;
    // The incoming queue is capped at kMaxDatagramsKept; the oldest datagram is dropped first.
    if (datagramsIn_.size() >= kMaxDatagramsKept)
        datagramsIn_.pop_front();
    datagramsIn_.emplace_back(reinterpret_cast<const char*>(data), qsizetype(size));
    datagramWaiters_.wakeAll();
}

// --- connection ids ----------------------------------------------------------------

int QuicConnection::_onNewCid(ngtcp2_cid* cid, uint8_t* token, size_t size) {
    // With an endpoint the reset token comes from it, as in accept; without one it is random.
    cid->datalen = size;
    random(cid->data, size);
    if (endpoint_)
        endpoint_->_resetToken(*cid, token);
    else
        random(token, NGTCP2_STATELESS_RESET_TOKENLEN);
    cids_.push_back(cidBytes(*cid));
    if (endpoint_)
        endpoint_->_route(cids_.back(), this);
    return 0;
}

void QuicConnection::_onStatelessReset() {
    if (failure_.empty())
        failure_ = "connection reset by peer";
}

// Reports whether a stateless-reset token matches one the peer issued for an id this side is still
// using; only checked while open.
bool QuicConnection::_resetBy(const uint8_t* token) const {
    if (state_ != State::open)
        return false;
    ngtcp2_conn* conn = conn_.get();
    std::vector<ngtcp2_cid_token> known(ngtcp2_conn_get_num_active_dcid(conn));
    known.resize(ngtcp2_conn_get_active_dcid(conn, known.data()));
    return std::any_of(known.begin(), known.end(), [token](const ngtcp2_cid_token& t) {
        return t.token_present && std::memcmp(t.token, token, NGTCP2_STATELESS_RESET_TOKENLEN) == 0;
    });
}

void QuicConnection::_onRetiredCid(const ngtcp2_cid* cid) {
    // Packets already on their way may still carry a retired id: the last few
    // stay routed here, or the endpoint would answer them with a stateless
    // reset that ends this very connection.
    retiredCids_.push_back(cidBytes(*cid));
    // With kConnectionIds at 8, the ninth retirement unroutes the first retired id.
    if (retiredCids_.size() <= kConnectionIds)
        return;
    const QByteArray oldest = retiredCids_.front();
    retiredCids_.pop_front();
    cids_.erase(std::remove(cids_.begin(), cids_.end(), oldest), cids_.end());
    if (endpoint_)
        endpoint_->_unroute(oldest);
}

// --- paths -------------------------------------------------------------------------

SocketAddr QuicConnection::remote() const {
    // Once ngtcp2 exists this is its current path, which may have moved since setup.
    return fromSockaddr(
        conn_ ? reinterpret_cast<const sockaddr*>(ngtcp2_conn_get_path(conn_.get())->remote.addr)
              : reinterpret_cast<const sockaddr*>(&setup_.remote));
}

bool QuicConnection::relayed() const {
    return path_names::isStandIn(remote());
}

// Reports each change of remote address once, comparing with the last one reported.
bool QuicConnection::_pathMoved() {
    const SocketAddr now = remote();
    if (reportedPath_ == now)
        return false;
    reportedPath_ = now;
    return true;
}

// Only an open dialer migrates. Immediate migration switches without validation and counts as
// heard now; otherwise the outcome arrives in _onPathValidation.
bool QuicConnection::_migrate(const SocketAddr& to, bool immediate) {
    if (state_ != State::open || !dialer_)
        return false;
    sockaddr_storage remote;
    socklen_t remoteSize = 0;
    if (!toSockaddr(to, remote, remoteSize))
        return false;
    sockaddr_storage local;
    socklen_t localSize = 0;
    // path_names::localFor chooses the local address to pair with the new remote.
    path_names::localFor(reinterpret_cast<const sockaddr*>(&remote), local, localSize);
    ngtcp2_path path{};
    path.local.addr = reinterpret_cast<ngtcp2_sockaddr*>(&local);
    path.local.addrlen = localSize;
    path.remote.addr = reinterpret_cast<ngtcp2_sockaddr*>(&remote);
    path.remote.addrlen = remoteSize;
    const int rc = immediate
                       ? ngtcp2_conn_initiate_immediate_migration(conn_.get(), &path, quicNow())
                       : ngtcp2_conn_initiate_migration(conn_.get(), &path, quicNow());
    if (rc != 0)
        return false;
    if (immediate)
        pathHeard_ = quicNow();
    _wantFlush();
    return true;
}

void QuicConnection::_onPathValidation(const ngtcp2_path* path, bool ok) {
    punch_->onValidation(fromSockaddr(reinterpret_cast<const sockaddr*>(path->remote.addr)), ok);
    // A validated path counts as heard, resetting _silence.
    if (ok)
        pathHeard_ = quicNow();
}

// Returns nullptr instead of throwing when not open or out of unidirectional stream credit.
std::shared_ptr<QuicStream> QuicConnection::_openControl() {
    int64_t id = -1;
    if (!isOpen() || ngtcp2_conn_open_uni_stream(conn_.get(), &id, nullptr) != 0)
        return nullptr;
    auto stream = std::make_shared<QuicStream>(this, id);
    streams_[id] = stream;
    return stream;
}

std::chrono::nanoseconds QuicConnection::_silence() const {
    return std::chrono::nanoseconds(quicNow() - pathHeard_);
}

// Zero outside the open state.
uint64_t QuicConnection::_inFlight() const {
    if (state_ != State::open)
        return 0;
    ngtcp2_conn_stat stat;
    ngtcp2_conn_get_conn_stat(conn_.get(), &stat);
    return stat.bytes_in_flight;
}

// --- packets -----------------------------------------------------------------------

void QuicConnection::_read(const sockaddr* from, socklen_t fromSize, const uint8_t* data,
                           size_t size) {
    if (state_ == State::closing) {
        // Answer a peer that missed our close: at its 1st, 2nd, 4th, 8th...
        // packet, and never with more than three times the bytes it sent, so
        // that a forged sender cannot turn the close into a flood.
        closeCredit_ += kAmplification * size;
        ++closeHeard_;
        const auto closeSize = uint64_t(closePacket_.size());
        // Power-of-two counts pass the test: 1, 2, 4, 8. With 50-byte peer packets and a 60-byte
        // close packet, the first packet adds 150 credit, the close is resent and 90 credit
        // remains.
        if (endpoint_ && closeSize && (closeHeard_ & (closeHeard_ - 1)) == 0 &&
            closeCredit_ >= closeSize) {
            closeCredit_ -= closeSize;
            endpoint_->_sendPacket(from, fromSize,
                                   reinterpret_cast<const uint8_t*>(closePacket_.constData()),
                                   size_t(closeSize));
        }
        return;
    }
    // Gone connections ignore packets.
    if (state_ != State::handshake && state_ != State::open)
        return;
    sockaddr_storage local;
    socklen_t localSize = 0;
    // The local address is worked out from the sender, as in _migrate.
    path_names::localFor(from, local, localSize);
    ngtcp2_path path{};
    path.local.addr = reinterpret_cast<ngtcp2_sockaddr*>(&local);
    path.local.addrlen = localSize;
    path.remote.addr = const_cast<ngtcp2_sockaddr*>(from);
    path.remote.addrlen = fromSize;
    ngtcp2_pkt_info info{};
    const ngtcp2_tstamp now = quicNow();
    const int rc = ngtcp2_conn_read_pkt(conn_.get(), &path, &info, data, size, now);
    if (rc == 0) {
        lastHeard_ = now;
        const ngtcp2_path* current = ngtcp2_conn_get_path(conn_.get());
        // Only packets on the current path count for pathHeard_; packets on a path being probed
        // leave it unchanged.
        if (current->remote.addrlen == fromSize &&
            std::memcmp(current->remote.addr, from, fromSize) == 0)
            pathHeard_ = now;
        dirty_ = true;
        return;
    }
    // Draining means the peer closed; a dropped connection is torn down without sending a close;
    // anything else closes with an error.
    if (rc == NGTCP2_ERR_DRAINING)
        _enterDraining();
    else if (rc == NGTCP2_ERR_DROP_CONN)
        _teardown("connection dropped");
    else
        _fail(rc);
}

// Runs only while handshaking or open. Datagrams are written before stream data, and at most
// maxPackets packets go out per call.
void QuicConnection::_flush() {
    dirty_ = false;
    if (state_ != State::handshake && state_ != State::open)
        return;
    ngtcp2_conn* conn = conn_.get();
    uint8_t buf[kPacketSize];
    ngtcp2_path_storage ps;
    ngtcp2_path_storage_zero(&ps);
    ngtcp2_pkt_info info{};
    const ngtcp2_tstamp now = quicNow();
    // The send quantum over the largest packet size, at least 1: a 12000-byte quantum and
    // 1200-byte packets allow 10 packets.
    const size_t maxPackets = std::max<size_t>(
        1, ngtcp2_conn_get_send_quantum(conn) / ngtcp2_conn_get_max_tx_udp_payload_size(conn));
    size_t packets = 0;

    // Voice goes before stream bytes.
    while (!datagramsOut_.empty() && packets < maxPackets) {
        const QByteArray& bytes = datagramsOut_.front();
        ngtcp2_vec vec{reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.constData())),
                       size_t(bytes.size())};
        int accepted = 0;
        const ngtcp2_ssize n =
            ngtcp2_conn_writev_datagram(conn, &ps.path, &info, buf, sizeof buf, &accepted,
                                        NGTCP2_WRITE_DATAGRAM_FLAG_NONE, 0, &vec, 1, now);
        // A non-fatal error drops only this datagram; a fatal one closes the connection.
        if (n < 0) {
            if (ngtcp2_err_is_fatal(int(n))) {
                _fail(int(n));
                return;
            }
            datagramsOut_.pop_front();
            continue;
        }
        // Zero means ngtcp2 has nothing to write now.
        if (n == 0)
            break;
        _send(ps.path, buf, size_t(n));
        ++packets;
        // A packet can go out without the datagram, for example carrying only acknowledgements;
        // the datagram then stays queued.
        if (accepted)
            datagramsOut_.pop_front();
    }

    while (packets < maxPackets) {
        QuicStream* stream = nullptr;
        // Takes the first stream found with unsent bytes that is not blocked; with none, only
        // connection-level frames are written.
        for (const auto& [id, s] : streams_)
            if (s->_hasUnsent() && !s->blocked) {
                stream = s.get();
                break;
            }
        ngtcp2_vec vecs[16];
        const size_t count = stream ? stream->_unsent(vecs, 16) : 0;
        ngtcp2_ssize written = -1;
        const ngtcp2_ssize n = ngtcp2_conn_writev_stream(
            conn, &ps.path, &info, buf, sizeof buf, &written,
            stream ? NGTCP2_WRITE_STREAM_FLAG_MORE : NGTCP2_WRITE_STREAM_FLAG_NONE,
            stream ? stream->id() : -1, vecs, count, now);
        if (n < 0) {
            // The packet still has room: the bytes are taken, and the next round adds more to the
            // same packet.
            if (n == NGTCP2_ERR_WRITE_MORE) {
                stream->_sent(size_t(written));
            } else if (n == NGTCP2_ERR_STREAM_DATA_BLOCKED) {
                // The stream stays out of the search until _onStreamUnblocked clears the flag.
                stream->blocked = true;
            } else if (n == NGTCP2_ERR_STREAM_SHUT_WR || n == NGTCP2_ERR_STREAM_NOT_FOUND) {
                stream->_stopSending();
            } else {
                _fail(int(n));
                return;
            }
            continue;
        }
        // On success written can be positive as well, counting stream bytes that went into the
        // packet.
        if (stream && written > 0)
            stream->_sent(size_t(written));
        if (n == 0)
            break;
        _send(ps.path, buf, size_t(n));
        ++packets;
    }
    // Pacing waits for the handshake's round trip: until then its rate rests
    // on the initial guess of 333 ms, which held the dialer's second flight
    // back by over 20 ms.
    if (ngtcp2_conn_get_handshake_completed(conn))
        ngtcp2_conn_update_pkt_tx_time(conn, now);
    // A pending close is sent only once no stream holds unsent bytes, so a last line written
    // before close() leaves first.
    if (closeAsked_ && !_holdsUnsent())
        _closeNow();
}

// Nothing is sent once _teardown has cleared endpoint_.
void QuicConnection::_send(const ngtcp2_path& path, const uint8_t* data, size_t size) {
    if (endpoint_)
        endpoint_->_sendPacket(path.remote.addr, path.remote.addrlen, data, size);
}

// Marks the connection for flushing and asks the endpoint to schedule the flush.
void QuicConnection::_wantFlush() {
    dirty_ = true;
    if (endpoint_)
        endpoint_->_scheduleFlush();
}

// While open the earliest of ngtcp2's timer, the quiet limit, the first-use deadline and a pending
// close wins; closing and draining wait for closeDeadline_, and gone returns 0.
ngtcp2_tstamp QuicConnection::_deadline() const {
    switch (state_) {
    case State::handshake:
        return ngtcp2_conn_get_expiry(conn_.get());
    case State::open: {
        ngtcp2_tstamp due = ngtcp2_conn_get_expiry(conn_.get());
        if (quietLimit_)
            due = std::min(due, lastHeard_ + quietLimit_);
        if (firstUseDue_)
            due = std::min(due, firstUseDue_);
        if (closeAsked_)
            due = std::min(due, closeAsked_->due);
        return due;
    }
    case State::closing:
    case State::draining:
        return closeDeadline_;
    case State::gone:
        break;
    }
    return 0;
}

void QuicConnection::_expire() {
    // Closing and draining end in teardown once their deadline passes.
    if (state_ == State::closing || state_ == State::draining) {
        if (quicNow() >= closeDeadline_)
            _teardown(failure_.empty() ? "closed" : failure_);
        return;
    }
    if (state_ == State::gone)
        return;
    // A pending close that waited a full PTO for unsent stream bytes is sent anyway.
    if (closeAsked_ && quicNow() >= closeAsked_->due) {
        _closeNow();
        return;
    }
    // With a 45000 ms quiet limit and the last packet heard at t, the connection closes as "quiet"
    // from t + 45 s.
    if (isOpen() && quietLimit_ && quicNow() >= lastHeard_ + quietLimit_) {
        failure_ = "peer went quiet";
        close(0, QByteArrayLiteral("quiet"));
        return;
    }
    if (isOpen() && firstUseDue_ && quicNow() >= firstUseDue_) {
        failure_ = "peer opened no stream or call";
        close(0, QByteArrayLiteral("unused"));
        return;
    }
    // ngtcp2's own timers: retransmission and keep-alive mark the connection for flushing, while
    // idle and handshake timeouts end it without sending a close.
    const int rc = ngtcp2_conn_handle_expiry(conn_.get(), quicNow());
    if (rc == 0)
        dirty_ = true;
    else if (rc == NGTCP2_ERR_IDLE_CLOSE)
        _teardown("idle time-out");
    else if (rc == NGTCP2_ERR_HANDSHAKE_TIMEOUT)
        _teardown("handshake time-out");
    else
        _fail(rc);
}

// --- closing -----------------------------------------------------------------------

void QuicConnection::close(uint64_t code, const QByteArray& reason) {
    // Only a handshaking or open connection can be closed; later calls do nothing.
    if (state_ != State::handshake && !isOpen())
        return;
    // The pending close is due one PTO from now; _expire sends it then if unsent stream bytes
    // still hold it back.
    closeAsked_ = CloseAsked{code, reason, quicNow() + ngtcp2_conn_get_pto(conn_.get())};
    // During the handshake there are no streams to drain, so the close goes out at once.
    if (state_ == State::handshake)
        _closeNow();
    else
        // Bytes written just before the close (a last signaling line) leave
        // ahead of it: the flush sends the close once nothing is held back.
        _flush();
    // If the flush already sent the close the state is closing, and _enterClosing has already
    // ended the users.
    if (state_ == State::open) {
        // The pacer held a last line back for a moment: the close follows it,
        // while this side's readers and waiters end now.
        const std::string why = failure_.empty() ? std::string("closed") : failure_;
        for (const auto& [id, stream] : streams_)
            stream->_endReading(why);
        incoming_.clear();
        datagramsOut_.clear();
        streamWaiters_.wakeAll();
        datagramWaiters_.wakeAll();
    }
    if (endpoint_)
        endpoint_->_scheduleFlush();
}

void QuicConnection::_closeNow() {
    if (!closeAsked_)
        return;
    // Taking the request out makes a second call a no-op.
    const CloseAsked asked = *std::exchange(closeAsked_, std::nullopt);
    ngtcp2_connection_close_error error;
    ngtcp2_connection_close_error_default(&error);
    ngtcp2_connection_close_error_set_application_error(
        &error, asked.code, reinterpret_cast<const uint8_t*>(asked.reason.constData()),
        size_t(asked.reason.size()));
    if (failure_.empty())
        failure_ = "closed";
    _enterClosing(error);
}

bool QuicConnection::_holdsUnsent() const {
    return std::any_of(streams_.begin(), streams_.end(),
                       [](const auto& entry) { return entry.second->_hasUnsent(); });
}

// Only while open: sets the ping interval and the quiet limit, and restarts the quiet count from
// now. keepAlive(15000, 45000) pings every 15 s and gives up after 45 s without a packet.
void QuicConnection::keepAlive(uint64_t pingMs, uint64_t quietMs) {
    if (state_ != State::open)
        return;
    ngtcp2_conn_set_keep_alive_timeout(conn_.get(), pingMs * NGTCP2_MILLISECONDS);
    quietLimit_ = quietMs * NGTCP2_MILLISECONDS;
    lastHeard_ = quicNow();
    _wantFlush();
}

uint64_t QuicConnection::unheardMs() const {
    const ngtcp2_tstamp now = quicNow();
    // Zero rather than wrapping if lastHeard_ is ahead of now.
    return now > lastHeard_ ? (now - lastHeard_) / NGTCP2_MILLISECONDS : 0;
}

// A crypto error is sent as the TLS alert ngtcp2 recorded; any other library error keeps its own
// transport code.
void QuicConnection::_fail(int liberr) {
    ngtcp2_connection_close_error error;
    ngtcp2_connection_close_error_default(&error);
    if (liberr == NGTCP2_ERR_CRYPTO)
        ngtcp2_connection_close_error_set_transport_error_tls_alert(
            &error, ngtcp2_conn_get_tls_alert(conn_.get()), nullptr, 0);
    else
        ngtcp2_connection_close_error_set_transport_error_liberr(&error, liberr, nullptr, 0);
    if (failure_.empty())
        failure_ = ngtcp2_strerror(liberr);
    _enterClosing(error);
}

// The close packet is written once, sent, and kept so that _read can resend it while closing;
// closing lasts three PTOs. If no packet can be written, the connection is torn down at once.
void QuicConnection::_enterClosing(const ngtcp2_connection_close_error& error) {
    uint8_t buf[kPacketSize];
    ngtcp2_path_storage ps;
    ngtcp2_path_storage_zero(&ps);
    ngtcp2_pkt_info info{};
    const ngtcp2_ssize n = ngtcp2_conn_write_connection_close(conn_.get(), &ps.path, &info, buf,
                                                              sizeof buf, &error, quicNow());
    if (n <= 0) {
        _teardown(failure_);
        return;
    }
    closePacket_ = QByteArray(reinterpret_cast<const char*>(buf), qsizetype(n));
    _send(ps.path, buf, size_t(n));
    closeDeadline_ = quicNow() + 3 * ngtcp2_conn_get_pto(conn_.get());
    _endUsers(failure_);
    _setState(State::closing);
}

// Draining sends nothing; the peer's close code goes into the message unless a reason is already
// set.
void QuicConnection::_enterDraining() {
    if (failure_.empty()) {
        ngtcp2_connection_close_error error;
        ngtcp2_conn_get_connection_close_error(conn_.get(), &error);
        failure_ = "closed by peer (" + std::to_string(error.error_code) + ")";
    }
    closeDeadline_ = quicNow() + 3 * ngtcp2_conn_get_pto(conn_.get());
    _endUsers(failure_);
    _setState(State::draining);
}

// Ends every stream and pending wait with the given reason and drops all queued work.
void QuicConnection::_endUsers(const std::string& why) {
    for (const auto& [id, stream] : streams_)
        stream->_end(why);
    streams_.clear();
    incoming_.clear();
    datagramsOut_.clear();
    streamWaiters_.wakeAll();
    datagramWaiters_.wakeAll();
}

// Runs at most once; clearing endpoint_ stops later sends and routing calls, which all check it
// first.
void QuicConnection::_teardown(const std::string& why) {
    if (state_ == State::gone)
        return;
    if (failure_.empty())
        failure_ = why;
    _endUsers(failure_);
    punch_->stop();
    endpoint_ = nullptr;
    _setState(State::gone);
}
