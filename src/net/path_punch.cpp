/*
 * Runs hole punching for one connection through timers and callbacks. start opens the control
 * stream, sends this end's token and candidates as one JSON line, and parses any peer lines
 * already buffered. Each peer line replaces the peer token and candidate list, then restarts probe
 * rounds. Each round pings every candidate with a fresh nonce, recorded in pending_; a pong
 * matching both nonce and sender lets the dialer migrate. On the dialer, watch_ moves a silent
 * direct path back to the relay, and retry_ restarts rounds after a pause.
 */
#include "net/path_punch.h"

#include "identity/device_key.h"
#include "model/json_read.h"
#include "net/path_names.h"
#include "net/quic_connection.h"
#include "net/quic_endpoint.h"
#include "net/socket_address.h"

#include <algorithm>
#include <gnutls/crypto.h>

namespace {

const QByteArray kTag = QByteArray(1, '\0') + QByteArrayLiteral("mivo-punch/1");
constexpr qsizetype kMaxControlLine = 4096;
constexpr size_t kMaxPending = 64;

QByteArray randomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    gnutls_rnd(GNUTLS_RND_NONCE, bytes.data(), size_t(size));
    return bytes;
}

} // namespace

QByteArray PathPunch::probe(const Probe& probe) {
    // With full-length fields: 13 tag bytes, 1 kind byte, 8 token and 8 nonce bytes, 30 in all,
    // the only size readProbe accepts.
    return kTag + (probe.ping ? 'p' : 'q') + probe.token + probe.nonce;
}

std::optional<PathPunch::Probe> PathPunch::readProbe(const QByteArray& bytes) {
    if (bytes.size() != kTag.size() + 1 + kTokenBytes + kNonceBytes || !bytes.startsWith(kTag))
        return std::nullopt;
    const char kind = bytes[kTag.size()];
    if (kind != 'p' && kind != 'q')
        return std::nullopt;
    return Probe{kind == 'p', bytes.mid(kTag.size() + 1, kTokenBytes),
                 bytes.mid(kTag.size() + 1 + kTokenBytes)};
}

PathPunch::PathPunch(QuicConnection& connection, QuicEndpoint* endpoint)
    : connection_(connection)
    , endpoint_(endpoint)
    , timings_(endpoint ? endpoint->punch : PunchTimings{})
    , token_(randomBytes(kTokenBytes)) {
    connect(&rounds_, &QTimer::timeout, this, &PathPunch::_round);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &PathPunch::_beginRounds);
    connect(&watch_, &QTimer::timeout, this, &PathPunch::_watch);
}

void PathPunch::start() {
    if (started_ || stopped_ || !connection_.isOpen())
        return;
    started_ = true;
    control_ = connection_._openControl();
    _sendCandidates();
    _readControl();
    _beginRounds();
    if (connection_.isDialer())
        watch_.start(std::max<std::chrono::milliseconds>(timings_.silence / 4,
                                                         std::chrono::milliseconds(1)));
}

void PathPunch::stop() {
    // Permanent: start and every timer callback check it, so a stopped punch never resumes.
    stopped_ = true;
    rounds_.stop();
    retry_.stop();
    watch_.stop();
    control_.reset();
}

void PathPunch::ownCandidatesChanged() {
    if (!started_ || stopped_)
        return;
    _sendCandidates();
    _beginRounds();
}

void PathPunch::_sendCandidates() {
    if (!control_ || !endpoint_)
        return;
    Json addrs = Json::array();
    for (const SocketAddr& addr : endpoint_->_candidates())
        addrs.push_back(toStd(addressText(addr)));
    Json message = Json::object();
    message["token"] = toStd(encodeKey(token_));
    message["addrs"] = std::move(addrs);
    control_->write(QByteArray::fromStdString(dumpJson(message)) + '\n');
}

void PathPunch::controlData(int64_t streamId, const uint8_t* data, size_t size) {
    controlId_ = streamId;
    controlIn_.append(reinterpret_cast<const char*>(data), qsizetype(size));
    uncredited_ += size;
    QMetaObject::invokeMethod(this, &PathPunch::_readControl, Qt::QueuedConnection);
}

void PathPunch::_readControl() {
    if (!started_ || stopped_ || controlIn_.isEmpty())
        return;
    // Returns flow-control credit for every byte buffered since the last read, including bytes of
    // a line still incomplete.
    connection_._consumed(controlId_, std::exchange(uncredited_, 0));
    bool learned = false;
    for (qsizetype end = controlIn_.indexOf('\n'); end >= 0; end = controlIn_.indexOf('\n')) {
        const auto message = parseJson(QString::fromUtf8(controlIn_.left(end)));
        // Each line is removed whether or not it parses; a bad line leaves the known token and
        // candidates unchanged.
        controlIn_.remove(0, end + 1);
        const auto token = decodeKey(message ? jread::textOr(*message, "token", QString()) : "");
        const Json* addrs = message ? jread::member(*message, "addrs") : nullptr;
        if (!token || token->size() != kTokenBytes || !addrs || !addrs->is_array())
            continue;
        peerToken_ = *token;
        peerCandidates_.clear();
        for (const Json& text : *addrs) {
            const auto addr = readAddressText(jread::textForm(&text));
            if (addr && !path_names::isStandIn(*addr))
                _learn(*addr);
        }
        learned = true;
    }
    // An unterminated tail over 4096 bytes is dropped; the rest of that line later fails to parse
    // and is skipped.
    if (controlIn_.size() > kMaxControlLine)
        controlIn_.clear();
    if (learned)
        _beginRounds();
}

void PathPunch::_learn(const SocketAddr& addr) {
    // Stored with plainHost applied, the same form onProbe uses when matching pongs against
    // pending_.
    const SocketAddr plain{plainHost(addr.host), addr.port};
    if (peerCandidates_.size() < kMaxCandidates &&
        std::find(peerCandidates_.begin(), peerCandidates_.end(), plain) == peerCandidates_.end())
        peerCandidates_.push_back(plain);
}

void PathPunch::_beginRounds() {
    if (!started_ || stopped_ || !connection_.relayed() || peerToken_.isEmpty() ||
        peerCandidates_.empty())
        return;
    // Resetting the count while rounds run extends the current burst instead of starting a second
    // timer.
    roundsLeft_ = timings_.tries;
    if (!rounds_.isActive()) {
        rounds_.start(timings_.every);
        _round();
    }
}

void PathPunch::_round() {
    if (stopped_ || !connection_.isOpen() || !connection_.relayed() || !endpoint_) {
        rounds_.stop();
        return;
    }
    // Post-decrement: with tries 20, twenty rounds send pings, and the 21st tick stops and arms
    // the retry.
    if (roundsLeft_-- <= 0) {
        rounds_.stop();
        retry_.start(timings_.retry);
        return;
    }
    // Past 64 unanswered nonces, all are forgotten, so a late pong to a cleared nonce is ignored.
    if (pending_.size() > kMaxPending)
        pending_.clear();
    for (const SocketAddr& addr : peerCandidates_) {
        const QByteArray nonce = randomBytes(kNonceBytes);
        pending_[nonce] = addr;
        endpoint_->_sendUdp(addr, probe({true, peerToken_, nonce}));
    }
}

void PathPunch::onProbe(const SocketAddr& from, const Probe& probe) {
    if (!started_ || stopped_ || !connection_.isOpen() || !endpoint_)
        return;
    if (probe.ping) {
        if (peerToken_.isEmpty())
            return;
        endpoint_->_sendUdp(from, PathPunch::probe({false, peerToken_, probe.nonce}));
        // A ping shows where the peer's packets come from, even when its NAT
        // gave it another port than the one it knows of.
        const size_t before = peerCandidates_.size();
        _learn(from);
        if (peerCandidates_.size() != before)
            _beginRounds();
        return;
    }
    const auto it = pending_.find(probe.nonce);
    // A pong counts only for a nonce this end sent, and only from the address it was sent to.
    if (it == pending_.end() || !(it->second == SocketAddr{plainHost(from.host), from.port}))
        return;
    pending_.erase(it);
    // Only the dialer migrates, and only one migration at a time; onValidation clears migrating_
    // whatever the outcome.
    if (connection_.isDialer() && connection_.relayed() && !migrating_)
        migrating_ = connection_._migrate(from, false);
}

void PathPunch::onValidation(const SocketAddr&, bool) {
    migrating_ = false;
}

void PathPunch::_watch() {
    if (stopped_ || !connection_.isOpen() || connection_.relayed())
        return;
    const auto relayPath = connection_.relayPath();
    // Falls back only when packets are in flight and nothing has arrived for the silence limit, so
    // an idle connection stays direct.
    if (!relayPath || connection_._inFlight() == 0 || connection_._silence() < timings_.silence)
        return;
    // After falling back, retry_ restarts probe rounds once the retry delay passes.
    if (connection_._migrate(*relayPath, true))
        retry_.start(timings_.retry);
}
