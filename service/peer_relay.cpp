/*
 * Relays binary packets between WebSocket peers that each prove a signing key, and reports the
 * public UDP address its probes see for each peer. On connecting, a client gets a challenge and
 * must answer with a signed prove message within proveWithin. It is then addressed by that key and
 * told its endpoint, plus a probe port and token while the UDP socket is bound. A binary frame
 * names a destination key; the relay rebuilds it with the sender's key and forwards it when that
 * peer is connected. A ping timer aborts clients silent for a whole period, and every cut removes
 * the client from the table before closing.
 */
#include "peer_relay.h"

#include "client_address.h"
#include "websocket_doors.h"

#include "identity/device_key.h"
#include "model/json_read.h"
#include "net/relay_wire.h"
#include "net/socket_address.h"
#include "phone/z_base32.h"

#include <QWebSocket>
#include <sodium.h>

namespace {

Json typed(const char* type) {
    Json message = Json::object();
    message["type"] = type;
    return message;
}

void sendJson(QWebSocket* socket, const Json& message) {
    socket->sendTextMessage(dumpJsonText(message));
}

// The key a "prove" message proves for this challenge, or none.
std::optional<QByteArray> provenKey(const Json& message, const QString& challenge) {
    // Both the key and the signature must decode to the exact libsodium sizes before any verify is
    // tried.
    const auto key = decodeKey(jread::textOr(message, "key", QString()));
    const auto signature = decodeKey(jread::textOr(message, "signature", QString()));
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES || !signature ||
        signature->size() != crypto_sign_BYTES)
        return std::nullopt;
    // The signed text joins this client's challenge with the key text, so a proof made for another
    // challenge does not verify here.
    const QByteArray proof = relay::proofMessage(challenge, encodeKey(*key));
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->constData()),
                                    reinterpret_cast<const unsigned char*>(proof.constData()),
                                    quint64(proof.size()),
                                    reinterpret_cast<const unsigned char*>(key->constData())) != 0)
        return std::nullopt;
    return key;
}

} // namespace

PeerRelay::PeerRelay(WebSocketDoors& doors, const ClientAddress& clients,
                     std::chrono::milliseconds pingEvery)
    : clients_(clients) {
    doors.open("/v1/peer", [this](QWebSocket* socket) { _accept(socket); });
    connect(&probes_, &QUdpSocket::readyRead, this, &PeerRelay::_onProbes);
    connect(&pinger_, &QTimer::timeout, this, &PeerRelay::_ping);
    pinger_.start(pingEvery);
}

bool PeerRelay::listenProbes(const QHostAddress& host, quint16 port) {
    return probes_.bind(host, port);
}

void PeerRelay::_accept(QWebSocket* socket) {
    // The relay becomes the socket's parent, so sockets still open are destroyed with it.
    socket->setParent(this);
    // The limit is one key plus the largest packet, the most a binary frame may hold.
    socket->setMaxAllowedIncomingMessageSize(relay::kKeyBytes + relay::kMaxPacket);
    // Queued, so _leave runs after the disconnect signal has returned rather than inside it.
    connect(
        socket, &QWebSocket::disconnected, this, [this, socket] { _leave(socket); },
        Qt::QueuedConnection);
    // The upgrade request's headers travel with the socket.
    const QHostAddress from(
        clients_.of(socket->peerAddress(), socket->request().rawHeader("x-forwarded-for")));
    PeerRelayTable::Client* client = table_.add(socket, from);
    // A client the table will not take is cut as too_many before any handler is connected.
    if (!client) {
        _cut(socket, "too_many");
        return;
    }
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { _onText(socket, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket](const QByteArray& bytes) { _onBinary(socket, bytes); });
    connect(socket, &QWebSocket::pong, this, [this, socket] {
        if (PeerRelayTable::Client* found = table_.find(socket))
            found->heard = true;
    });
    // The socket is the timer's context, so the timer is dropped if the socket is deleted first. A
    // client already cut is no longer found.
    QTimer::singleShot(proveWithin, socket, [this, socket] {
        const PeerRelayTable::Client* found = table_.find(socket);
        if (found && found->key.isEmpty())
            _cut(socket, "unauthorized");
    });
    Json challenge = typed("challenge");
    challenge["challenge"] = toStd(client->challenge);
    sendJson(socket, challenge);
}

void PeerRelay::_onText(QWebSocket* socket, const QString& text) {
    PeerRelayTable::Client* client = table_.find(socket);
    if (!client)
        return;
    client->heard = true;
    const auto message = parseJson(text);
    // Text after proving, unparsable text and any type but prove are ignored, though each still
    // counts as heard.
    if (!client->key.isEmpty() || !message || !message->is_object() ||
        jread::textOr(*message, "type", QString()) != QLatin1String("prove"))
        return;
    const auto key = provenKey(*message, client->challenge);
    if (!key) {
        _cut(socket, "unauthorized");
        return;
    }
    // When another socket already holds this key, that older socket is cut as replaced.
    if (QWebSocket* before = table_.prove(*client, *key))
        _cut(before, "replaced");
    Json ready = typed("ready");
    ready["endpoint"] = toStd(z32Encode(*key));
    if (probes_.state() == QAbstractSocket::BoundState) {
        ready["probe"] = probes_.localPort();
        ready["token"] = toStd(encodeKey(client->probeToken));
    }
    sendJson(socket, ready);
}

void PeerRelay::_onBinary(QWebSocket* socket, const QByteArray& bytes) {
    PeerRelayTable::Client* client = table_.find(socket);
    if (!client)
        return;
    client->heard = true;
    if (client->key.isEmpty()) {
        _cut(socket, "unauthorized");
        return;
    }
    // A client that overspends is cut as rate_limited.
    if (!table_.spend(*client, bytes.size(), PeerRelayTable::Clock::now())) {
        _cut(socket, "rate_limited");
        return;
    }
    const auto frame = relay::readFrame(bytes);
    // A malformed frame is dropped without cutting the sender.
    if (!frame)
        return;
    const PeerRelayTable::Client* to = table_.byKey(frame->key);
    if (to && to->socket->state() == QAbstractSocket::ConnectedState)
        to->socket->sendBinaryMessage(relay::frame(client->key, frame->packet));
}

void PeerRelay::_onProbes() {
    while (probes_.hasPendingDatagrams()) {
        // A negative pending size is clamped to zero, so the buffer size stays valid.
        QByteArray bytes(qsizetype(std::max<qint64>(probes_.pendingDatagramSize(), 0)),
                         Qt::Uninitialized);
        QHostAddress host;
        quint16 port = 0;
        // A failed read ends the loop, and the remaining datagrams wait for the next readyRead.
        if (probes_.readDatagram(bytes.data(), bytes.size(), &host, &port) < 0)
            return;
        const auto token = relay::probeToken(bytes);
        PeerRelayTable::Client* client = token ? table_.byToken(*token) : nullptr;
        if (!client)
            continue;
        const QString seen = addressText({host, port});
        // Only a change of the seen address is reported, so repeated probes from one address send
        // a single message.
        if (seen == client->seen)
            continue;
        client->seen = seen;
        Json message = typed("seen");
        message["addr"] = toStd(seen);
        sendJson(client->socket, message);
    }
}

void PeerRelay::_leave(QWebSocket* socket) {
    table_.remove(socket);
    socket->deleteLater();
}

void PeerRelay::_ping() {
    // A client not heard since the last tick is aborted. Others have heard cleared and get a ping,
    // and a pong or any message sets it again.
    std::vector<QWebSocket*> silent;
    for (const auto& client : table_.clients()) {
        if (!client->heard) {
            silent.push_back(client->socket);
            continue;
        }
        client->heard = false;
        client->socket->ping();
    }
    for (QWebSocket* socket : silent)
        socket->abort();
}

void PeerRelay::_cut(QWebSocket* socket, const char* code) {
    // Forgotten at once, so that nothing more reaches or leaves it.
    table_.remove(socket);
    // The code travels as the close reason, with a policy-violation close code.
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QString::fromLatin1(code));
    // A client that never answers the close is let go a little later.
    QTimer::singleShot(1000, socket, [socket] { socket->abort(); });
}
