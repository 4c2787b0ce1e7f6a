/*
 * Implements test clients for the service's room relay. RelayClient wraps a QWebSocket and passes
 * every received text to _take, which logs it in heard_, updates a per-member listing from
 * welcome, member and gone messages, and queues it for next(). Each wait pumps a local event loop
 * until its condition holds, the socket disconnects, or a guard expires. RelaySilentMember does
 * the WebSocket upgrade by hand over plain TCP, sends one masked join frame, and then never reads,
 * so the relay sees a member that never replies.
 */
#include "service/relay_client.h"

#include "model/json_read.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kGuardMs = 30000;

// Keeps the service's host and port and swaps the scheme for ws, so the relay is reached on the
// HTTP listener.
QUrl relayUrl(const ServiceProcess& service, const QString& path) {
    QUrl url(service.baseUrl());
    url.setScheme(QStringLiteral("ws"));
    url.setPath(path);
    return url;
}

// Runs the event loop until `done`, a signal of `sender` fires with `done` true,
// or the guard runs out.
template <typename Sender, typename Signal>
bool waitOn(Sender* sender, Signal signal, const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Re-checks `done` on each emission of the given signal, not on a timer; a change without that
    // signal is only seen when the guard ends the loop.
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    guard.start(kGuardMs);
    if (!done())
        loop.exec();
    return done();
}

// A client frame: text, final, masked with a zero key (as the protocol
// requires a mask, and XOR with zero leaves the bytes as they are).
QByteArray maskedTextFrame(const QByteArray& payload) {
    QByteArray frame;
    frame.append(char(0x81));
    // Payloads up to 125 bytes put their length in the second byte; longer ones put 126 there and
    // the length in the next two bytes, high byte first. For 300 bytes: 0xFE, 0x01, 0x2C.
    if (payload.size() < 126) {
        frame.append(char(0x80 | payload.size()));
    } else {
        frame.append(char(0x80 | 126));
        frame.append(char((payload.size() >> 8) & 0xff));
        frame.append(char(payload.size() & 0xff));
    }
    frame.append(QByteArray(4, '\0'));
    return frame + payload;
}

} // namespace

Json RelayJoin::toJson() const {
    Json join = Json::object();
    join["type"] = "join";
    join["room"] = toStd(room);
    join["name"] = toStd(name);
    // A token, when set, replaces the guest field, so a join carries one or the other.
    if (!token.isEmpty())
        join["token"] = toStd(token);
    else
        join["guest"] = toStd(guest);
    join["lat"] = lat;
    join["lng"] = lng;
    join["radius"] = radius;
    join["face"] = toStd(face);
    return join;
}

Json relaySay(const QString& text, const QString& id, const QString& kind) {
    Json say = Json::object();
    say["type"] = "say";
    say["kind"] = toStd(kind);
    say["text"] = toStd(text);
    say["id"] = toStd(id);
    return say;
}

RelayClient::RelayClient(const ServiceProcess& service, const QString& path)
    : socket_(std::make_unique<QWebSocket>()) {
    // Received text reaches _take only while some wait pumps the event loop.
    QObject::connect(socket_.get(), &QWebSocket::textMessageReceived, socket_.get(),
                     [this](const QString& text) { _take(text); });
    socket_->open(relayUrl(service, path));
    // Blocks until the handshake either connects or fails; connected() tells which.
    waitOn(socket_.get(), &QWebSocket::stateChanged, [this] {
        return socket_->state() == QAbstractSocket::ConnectedState ||
               socket_->state() == QAbstractSocket::UnconnectedState;
    });
}

bool RelayClient::connected() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

void RelayClient::send(const Json& message) {
    sendText(dumpJsonText(message));
}

void RelayClient::sendText(const QString& text) {
    socket_->sendTextMessage(text);
}

Json RelayClient::join(const RelayJoin& join) {
    send(join.toJson());
    return nextOf("welcome");
}

bool RelayClient::_wait(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Each message or disconnect ends one pass of the loop so the while condition checks `done`
    // again.
    QObject::connect(socket_.get(), &QWebSocket::textMessageReceived, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QObject::connect(socket_.get(), &QWebSocket::disconnected, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    guard.start(kGuardMs);
    // Also stops on guard timeout or an unconnected socket; returns `done` itself, so a message
    // that arrived just before the close still counts.
    while (!done() && guard.isActive() && socket_->state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    return done();
}

Json RelayClient::next() {
    if (!_wait([this] { return !inbox_.empty(); }))
        return Json();
    Json message = std::move(inbox_.front());
    inbox_.pop_front();
    return message;
}

// Messages of other types are consumed and dropped; null when the stream ends or times out first.
Json RelayClient::nextOf(const char* type) {
    for (Json message = next(); !message.is_null(); message = next())
        if (jread::textOr(message, "type", QString()) == QLatin1String(type))
            return message;
    return Json();
}

void RelayClient::_take(const QString& text) {
    heard_.append(text);
    Json message = parseJson(text).value_or(Json());
    const QString type = jread::textOr(message, "type", QString());
    if (type == QLatin1String("welcome")) {
        // A welcome replaces the whole listing; member adds or overwrites by key and gone removes
        // a key, so the listing follows the relay's changes in arrival order.
        listed_.clear();
        if (const Json* members = jread::member(message, "members"))
            for (const Json& member : *members)
                listed_.set(jread::textOr(member, "key", QString()), member);
    } else if (type == QLatin1String("member")) {
        listed_.set(jread::textOr(message, "key", QString()), message);
    } else if (type == QLatin1String("gone")) {
        listed_.erase(jread::textOr(message, "key", QString()));
    }
    // Unparsable text is still queued as null Json, which next() returns like a timeout and which
    // ends a nextOf scan; heard_ keeps the raw text.
    inbox_.push_back(std::move(message));
}

Json RelayClient::listing() const {
    Json peers = Json::array();
    Json people = Json::array();
    Json names = Json::array();
    // A member lacking a field is just absent from that array, so the three arrays can differ in
    // length.
    for (const auto& [key, member] : listed_) {
        if (member.contains("peer"))
            peers.push_back(member["peer"]);
        if (member.contains("person"))
            people.push_back(member["person"]);
        if (member.contains("name"))
            names.push_back(member["name"]);
    }
    Json out = Json::object();
    out["peers"] = std::move(peers);
    out["people"] = std::move(people);
    out["names"] = std::move(names);
    return out;
}

Json RelayClient::listingWhere(const std::function<bool(const Json&)>& holds) {
    // The listing is built again after a successful wait, from the same state the check accepted.
    return _wait([&] { return holds(listing()); }) ? listing() : Json();
}

bool RelayClient::waitClosed() {
    return _wait([this] { return socket_->state() == QAbstractSocket::UnconnectedState; });
}

RelaySilentMember::RelaySilentMember(const ServiceProcess& service, const RelayJoin& join) {
    const QUrl url = relayUrl(service, QStringLiteral("/v1/room"));
    // Blocking QTcpSocket calls are used here, so this constructor needs no event loop.
    socket_.connectToHost(url.host(), quint16(url.port()));
    if (!socket_.waitForConnected(kGuardMs))
        return;
    socket_.write("GET /v1/room HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                  "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                  "Sec-WebSocket-Version: 13\r\n\r\n");
    QByteArray answer;
    while (!answer.contains("\r\n\r\n") && socket_.waitForReadyRead(kGuardMs))
        answer += socket_.readAll();
    // Any answer other than 101 Switching Protocols leaves joined_ false.
    if (!answer.startsWith("HTTP/1.1 101"))
        return;
    socket_.write(maskedTextFrame(QByteArray::fromStdString(dumpJson(join.toJson()))));
    // Only records that the frame was written, not that the relay accepted the join.
    joined_ = socket_.waitForBytesWritten(kGuardMs);
}

bool RelaySilentMember::waitDropped() {
    // Waits on stateChanged for the relay closing the TCP connection.
    return waitOn(&socket_, &QTcpSocket::stateChanged,
                  [this] { return socket_.state() == QAbstractSocket::UnconnectedState; });
}
