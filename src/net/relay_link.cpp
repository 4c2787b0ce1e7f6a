/*
 * Keeps one WebSocket link to a relay alive and runs its handshake: the relay sends a challenge,
 * the link answers with its key and a signature over relay::proofMessage, and a ready message
 * opens it for binary packet frames. Ready may name a UDP port and token; probes then go through
 * sendUdp every probeEvery until a seen message reports the public address, and every probeRefresh
 * after. A lost socket schedules _dial on retry_ with a doubling wait.
 */
#include "net/relay_link.h"

#include "model/json_read.h"
#include "net/relay_wire.h"
#include "net/socket_address.h"

#include <QWebSocket>
#include <algorithm>

namespace {

Json typed(const char* type) {
    Json message = Json::object();
    message["type"] = type;
    return message;
}

} // namespace

RelayLink::RelayLink(QUrl url, DeviceKey key)
    : url_(std::move(url))
    , key_(std::move(key))
    , wait_(retryFirst) {
    // One shot, so each loss schedules exactly one redial.
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &RelayLink::_dial);
    connect(&probes_, &QTimer::timeout, this, &RelayLink::_probe);
}

RelayLink::~RelayLink() {
    // Disconnecting first keeps the state change that abort causes from reaching _onState while
    // the link is being destroyed.
    if (QWebSocket* socket = socket_.data()) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void RelayLink::start() {
    // Rereads retryFirst, so timings set after construction (RelayPaths::_open sets them) apply to
    // the first wait.
    wait_ = retryFirst;
    _dial();
}

void RelayLink::_dial() {
    // A socket in place means a dial is under way or the link is up; no second one is opened.
    if (socket_)
        return;
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket_ = socket;
    socket->setMaxAllowedIncomingMessageSize(relay::kKeyBytes + relay::kMaxPacket + 4096);
    connect(socket, &QWebSocket::stateChanged, this, &RelayLink::_onState);
    connect(socket, &QWebSocket::textMessageReceived, this, &RelayLink::_onText);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &RelayLink::_onBinary);
    socket->open(url_);
}

void RelayLink::_onState() {
    // Only the unconnected state counts as a loss; connecting and closing states pass.
    if (socket_ && socket_->state() == QAbstractSocket::UnconnectedState)
        _lost();
}

void RelayLink::_lost() {
    QWebSocket* socket = socket_.data();
    // Cleared before anything else so later signals of the old socket find no socket here; deleted
    // later because this may run inside that socket's own signal.
    socket_ = nullptr;
    if (socket) {
        socket->disconnect(this);
        socket->deleteLater();
    }
    const bool wasReady = std::exchange(ready_, false);
    probes_.stop();
    probeTo_.reset();
    // The wait restarts only after a link that had been up; repeated failures wait 1000, 2000,
    // 4000, 8000, 16000, then 30000 ms with the defaults.
    if (wasReady)
        wait_ = retryFirst;
    retry_.start(wait_);
    wait_ = std::min(wait_ * 2, retryMax);
    // onChange fires here only for a link that was up; _settle may fire it once more, so the first
    // failure also settles the link.
    if (wasReady && onChange)
        onChange();
    _settle();
}

void RelayLink::_settle() {
    // std::exchange makes settling one-shot: onChange fires for it only the first time.
    if (std::exchange(settled_, true))
        return;
    if (onChange)
        onChange();
}

void RelayLink::_onText(const QString& text) {
    const auto message = parseJson(text);
    if (!message || !message->is_object() || !socket_)
        return;
    const QString type = jread::textOr(*message, "type", QString());
    // The proof signs the challenge together with the key text that is sent beside it.
    if (type == QLatin1String("challenge") && !ready_) {
        const QString challenge = jread::textOr(*message, "challenge", QString());
        const QString keyText = encodeKey(key_.publicKey);
        Json prove = typed("prove");
        prove["key"] = toStd(keyText);
        prove["signature"] = toStd(encodeKey(key_.sign(relay::proofMessage(challenge, keyText))));
        socket_->sendTextMessage(dumpJsonText(prove));
    } else if (type == QLatin1String("ready") && !ready_) {
        ready_ = true;
        wait_ = retryFirst;
        const auto port = jread::integer(jread::member(*message, "probe"));
        const auto token = decodeKey(jread::textOr(*message, "token", QString()));
        // Probing starts only for a port in 1..65535 and a token of exactly relay::kTokenBytes;
        // the target is the relay's own host at that port, probed at once and then every
        // probeEvery.
        if (port && *port > 0 && *port <= 65535 && token && token->size() == relay::kTokenBytes) {
            probeTo_ = SocketAddr{plainHost(socket_->peerAddress()), quint16(*port)};
            probeToken_ = *token;
            probesUnanswered_ = 0;
            _probe();
            probes_.start(probeEvery);
        }
        if (onChange)
            onChange();
        // Without probes no address will come, so the link settles now; otherwise it waits for a
        // seen message or unanswered probes.
        if (!probeTo_)
            _settle();
    } else if (type == QLatin1String("seen")) {
        const auto seen = readAddressText(jread::textOr(*message, "addr", QString()));
        if (!seen)
            return;
        // An answer resets the count and slows probing to probeRefresh; an unchanged address does
        // not fire onChange.
        probesUnanswered_ = 0;
        probes_.start(probeRefresh);
        if (seen_ != seen) {
            seen_ = seen;
            if (onChange)
                onChange();
        }
        _settle();
    }
}

void RelayLink::_onBinary(const QByteArray& bytes) {
    if (!ready_)
        return;
    const auto frame = relay::readFrame(bytes);
    if (frame && onPacket)
        onPacket(frame->key, frame->packet);
}

void RelayLink::send(const QByteArray& key, const QByteArray& packet) {
    if (ready_ && socket_)
        socket_->sendBinaryMessage(relay::frame(key, packet));
}

void RelayLink::_probe() {
    if (!probeTo_ || !sendUdp)
        return;
    // The count covers probes since the last answer: the fourth unanswered one makes it 4, above
    // 3, and settles the link, while the probe still goes.
    if (++probesUnanswered_ > kProbesBeforeSettled)
        _settle();
    sendUdp(*probeTo_, relay::probe(probeToken_));
}
