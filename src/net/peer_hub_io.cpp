/*
 * Runs the app's single QUIC peer endpoint. Acquire and release take turns on a ticket chain, so
 * binds and shutdowns happen one at a time; the first hold binds and the last release shuts down.
 * Each bind raises a binding number. Every coroutine captures that number with a QPointer and
 * stops once _live says its binding is gone, so work from an old endpoint never touches the new
 * one's maps. Talk and phone connections, accepted or dialed, feed _lines, which splits stream
 * bytes into checked UTF-8 lines for the handlers, while call audio travels as datagrams through
 * _readAudio.
 */
#include "net/peer_hub_io.h"

#include "app/debug_log.h"
#include "identity/auth_api.h"
#include "model/json_read.h"
#include "net/quic_error.h"
#include "net/relay_wire.h"
#include "phone/z_base32.h"

#include <QPointer>
#include <QStringDecoder>

// Protocol ids offered at bind; the router sends each accepted connection to the talk or phone
// server by the id it negotiated.
const QByteArray PeerHub::talkAlpn = QByteArrayLiteral("mivo-talk/1");
const QByteArray PeerHub::phoneAlpn = QByteArrayLiteral("mivo-phone/1");

namespace {

// Log location shared by every trace that _bind writes.
const QString kHubBind = QStringLiteral("peer_hub_io:_bind");

// Trace data, built outside the coroutines.
Json peerData(const char* peerKey, const QString& peer, bool hadWrite) {
    Json data = Json::object();
    data[peerKey] = toStd(peer);
    data["hadWrite"] = hadWrite;
    return data;
}

Json errorData(const std::string& error) {
    Json data = Json::object();
    data["error"] = error;
    return data;
}

void traceDialFailed(const QString& peer, const std::string& error) {
    Json data = Json::object();
    data["peer"] = toStd(peer);
    data["error"] = error;
    debugLog(QStringLiteral("peer_hub_io:_dialTalk"), QStringLiteral("dial failed"), data,
             QStringLiteral("D"));
}

void traceTalk(const QString& location, const QString& message, const char* peerKey,
               const QString& peer, bool hadWrite) {
    debugLog(location, message, peerData(peerKey, peer, hadWrite), QStringLiteral("D"));
}

// Decodes all of `bytes` with a fresh stateless decoder on each call, so a broken sequence in one
// line cannot carry into the next. Any decode error gives nullopt, which _lines treats as a bad
// line.
std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Written right after openStream in _dialTalk; if it cannot be queued, the dial counts as failed.
QByteArray helloLine() {
    return QByteArrayLiteral("{\"kind\":\"hello\",\"text\":\"joined\"}\n");
}

// A talk peer's address, trusted only when it carries the key the peer id names.
std::optional<NodeAddr> addressFor(const QString& peer, const QString& text) {
    auto addr = NodeAddr::fromText(text);
    // Rejects the pair when the text does not parse or when its key's z-base32 form differs from
    // the claimed id; noteTalkPeers then skips the entry and connectPhone throws.
    if (!addr || z32Encode(addr->publicKey) != peer)
        return std::nullopt;
    return addr;
}

// Hands a stream's lines to the hub's phone line handler, if one is set then.
// (Built here: lambda temporaries inside co_await expressions miscompile.)
std::function<void(const QString&)> phoneSink(PeerHub* hub, const QString& peer) {
    // With a QPointer, a line that arrives after the hub is destroyed is dropped instead of
    // calling into a freed object.
    QPointer<PeerHub> self(hub);
    return [self, peer](const QString& line) {
        // The handler is read on each line, so one set or cleared later still applies to a stream
        // already being read.
        if (self && self->phoneLineHandler)
            self->phoneLineHandler(peer, line);
    };
}

// Same guard as phoneSink, but routes into _onTalkLine, which fans the line out to every hearTalk
// handler.
std::function<void(const QString&)> talkSink(PeerHub* hub, const QString& peer) {
    QPointer<PeerHub> self(hub);
    return [self, peer](const QString& line) {
        if (self)
            self->_onTalkLine(peer, line);
    };
}

} // namespace

// Made once on first call and never deleted, so every seat shares one hub and the relay URL is set
// before any bind.
PeerHub& PeerHub::instance() {
    static PeerHub* hub = [] {
        auto* made = new PeerHub;
        made->relayUrl = relay::urlFor(serviceBaseUrl());
        return made;
    }();
    return *hub;
}

// --- acquire and release -------------------------------------------------------------

QCoro::Task<> PeerHub::_chainTurn(uint64_t ticket) {
    // Ticket N waits until the head reaches N. Each _chainNext wakes all waiters and only the
    // matching ticket proceeds, so steps run in the order their tickets were taken.
    while (chainHead_ != ticket)
        co_await chainWaiters_.wait();
}

void PeerHub::_chainNext() {
    // Must run on every exit from a step, the failing one included, or every later acquire and
    // release waits forever.
    ++chainHead_;
    chainWaiters_.wakeAll();
}

QCoro::Task<> PeerHub::acquire(std::optional<QByteArray> secret) {
    // The post-increment reserves a place at call time, before any suspension. For example, two
    // acquires and then a release get tickets 0, 1 and 2 and run in that order.
    co_await _chainTurn(chainTail_++);
    // Counted before the bind; the catch below undoes the count when the bind throws, leaving the
    // hub unbound and holders as it was.
    holders += 1;
    // Only the first holder binds. Later holders' secrets are ignored, because the key is whatever
    // the first bind used.
    if (!endpoint) {
        try {
            _bind(secret);
        } catch (...) {
            holders -= 1;
            _chainNext();
            throw;
        }
    }
    _chainNext();
}

QCoro::Task<std::string> PeerHub::acquireFor(QPointer<QObject> holder,
                                             std::optional<QByteArray> secret) {
    std::string failure;
    try {
        co_await acquire(std::move(secret));
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // A holder destroyed while waiting cannot release, so its hold is handed back here. On failure
    // there is no hold to return, because acquire already undid its count.
    if (!holder && failure.empty())
        co_await release();
    co_return failure;
}

QCoro::Task<> PeerHub::release() {
    // Release takes a ticket too, so it cannot overtake a bind still waiting in line.
    co_await _chainTurn(chainTail_++);
    // A release with no holders keeps the count at zero instead of going negative, and still shuts
    // down.
    if (holders > 0)
        holders -= 1;
    if (holders < 1)
        _shutdown();
    _chainNext();
}

void PeerHub::_bind(const std::optional<QByteArray>& secret) {
    Json data = Json::object();
    // Only the secret's length is logged, not its bytes.
    data["secretBytes"] = secret ? secret->size() : 0;
    data["talkAlpn"] = talkAlpn.toStdString();
    data["phoneAlpn"] = phoneAlpn.toStdString();
    debugLog(kHubBind, QStringLiteral("binding peer hub"), data, QStringLiteral("C"));
    // A runtime setup failure is logged and thrown before any member changes, so the hub stays
    // closed.
    if (const auto error = QuicEndpoint::initRuntime()) {
        debugLog(kHubBind, QStringLiteral("peer hub init failed"), errorData(*error),
                 QStringLiteral("E"));
        throw QuicError(*error);
    }
    QPointer<PeerHub> self(this);
    // The resolver looks a peer key up by its z-base32 id in talkAddresses, which connectPhone
    // also fills, so both kinds of peer resolve. It holds a QPointer and finds nothing once the
    // hub is gone.
    endpoint = QuicEndpoint::bind(secret.value_or(QByteArray()), {talkAlpn, phoneAlpn},
                                  [self](const QByteArray& key) -> std::optional<NodeAddr> {
                                      const NodeAddr* found =
                                          self ? self->talkAddresses.find(z32Encode(key)) : nullptr;
                                      return found ? std::optional<NodeAddr>(*found) : std::nullopt;
                                  });
    // Copied at bind time, so changing interfaces later affects only the next bind.
    endpoint->interfaces = interfaces;
    endpoint->setRelay(relayUrl);
    endpoint->setPathHandler([self](const std::shared_ptr<QuicConnection>& c) {
        if (self && self->pathHandler)
            self->pathHandler(z32Encode(c->remoteId()), c->alpn(), c->relayed());
    });
    // open and the new binding number are set before the router starts, so every connection served
    // from here on captures a live binding, and coroutines from earlier bindings fail _live.
    open = true;
    ++binding_;
    router = std::make_unique<ProtocolRouter>(*endpoint);
    router->accept(talkAlpn, [this](std::shared_ptr<QuicConnection> c) { _serveTalk(c); })
        .accept(phoneAlpn, [this](std::shared_ptr<QuicConnection> c) { _servePhone(c); });
    router->start();
    // Reports the address known right after bind, then again on each change the watch reports.
    _emit(endpoint->nodeAddr());
    addressWatch = endpoint->watchAddress([this](const NodeAddr& addr) { _emit(addr); });
    Json bound = Json::object();
    bound["endpoint"] = toStd(ownEndpointId.value_or(QString()));
    // Only the address length is logged.
    bound["addrLen"] = ownAddress ? ownAddress->size() : 0;
    debugLog(kHubBind, QStringLiteral("peer hub bound"), bound, QStringLiteral("E"));
}

void PeerHub::_emit(const NodeAddr& addr) {
    // An address without a 32-byte key, or with an empty id or text, is ignored, so the own fields
    // and listeners only ever see a complete pair.
    if (addr.publicKey.size() != 32)
        return;
    const QString id = z32Encode(addr.publicKey);
    const QString text = addr.text();
    if (id.isEmpty() || text.isEmpty())
        return;
    ownEndpointId = id;
    ownAddress = text;
    // Iterates a copy, so a callback that adds or removes a listener does not disturb the loop.
    const auto listeners = addressListeners;
    for (const auto& [key, callback] : listeners)
        callback(id, text);
}

std::function<void()> PeerHub::listen(AddressCallback callback) {
    // Ids only grow, so a remover handed out earlier can never erase a listener added later.
    const int id = nextListenerId_++;
    addressListeners.emplace_back(id, callback);
    // A listener added while bound hears the current address at once instead of waiting for the
    // next change.
    if (ownEndpointId && ownAddress && !ownEndpointId->isEmpty() && !ownAddress->isEmpty())
        callback(*ownEndpointId, *ownAddress);
    QPointer<PeerHub> self(this);
    // The remover does nothing once the hub is gone and erases only the entry with its id, so a
    // second call finds nothing.
    return [self, id] {
        if (!self)
            return;
        auto& list = self->addressListeners;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [id](const auto& entry) { return entry.first == id; }),
                   list.end());
    };
}

std::function<void()> PeerHub::hearTalk(LineHandler handler) {
    // Same id scheme as listen, so each remover erases only its own handler.
    const int id = nextTalkHandlerId_++;
    talkFrameHandlers.emplace_back(id, std::move(handler));
    QPointer<PeerHub> self(this);
    return [self, id] {
        if (!self)
            return;
        auto& list = self->talkFrameHandlers;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [id](const auto& entry) { return entry.first == id; }),
                   list.end());
    };
}

void PeerHub::_onTalkLine(const QString& peer, const QString& line) {
    // Iterates a copy, so a handler that removes itself mid-line does not disturb the loop.
    const auto handlers = talkFrameHandlers;
    for (const auto& [id, handler] : handlers)
        if (handler)
            handler(peer, line);
}

void PeerHub::_shutdown() {
    // Clearing open first makes every coroutine's _live check fail, so readers and dialers stop at
    // their next check instead of writing into the maps cleared below.
    open = false;
    addressWatch.reset();
    // Router and endpoint are moved out first, so the members are already null, then shut down
    // last, router before endpoint.
    auto oldRouter = std::move(router);
    auto oldEndpoint = std::move(endpoint);
    ownEndpointId.reset();
    ownAddress.reset();
    talkAddresses.clear();
    talkWriters.clear();
    // Clearing talkDialed lets a later bind dial again; talkAddresses is cleared too, so peers
    // must be noted again after rebinding.
    talkDialed.clear();
    phoneWriters.clear();
    phoneConnections.clear();
    if (oldRouter)
        oldRouter->shutdown();
    if (oldEndpoint)
        oldEndpoint->close();
}

// --- talk ----------------------------------------------------------------------------

QCoro::Task<> PeerHub::_serveTalk(std::shared_ptr<QuicConnection> connection) {
    QPointer<PeerHub> self(this);
    // Captured before the first suspension; after acceptStream it tells whether the hub was shut
    // down or rebound in the meantime.
    const uint64_t binding = binding_;
    const QString peer = z32Encode(connection->remoteId());
    traceTalk(QString::fromLatin1("peer_hub_io:_serveTalk"), QString::fromLatin1("incoming talk"),
              "from", peer, talkWriters.count(peer) > 0);
    std::shared_ptr<QuicStream> stream;
    try {
        // A connection that closes without opening a stream ends quietly, with nothing recorded.
        stream = co_await connection->acceptStream();
    } catch (const std::exception&) {
        co_return;
    }
    if (!self || !self->_live(binding))
        co_return;
    // An accepted stream replaces any writer already held for the peer, so frames go on the newest
    // stream.
    talkWriters[peer] = stream;
    co_await _readTalk(peer, stream, connection);
}

void PeerHub::noteTalkPeers(const Json& peers) {
    // Input that is not an array is ignored; non-object entries and those missing either field are
    // skipped below.
    if (!peers.is_array())
        return;
    for (const Json& element : peers) {
        if (!element.is_object())
            continue;
        const QString peer = jread::textOr(element, "endpoint", QString());
        const QString text = jread::textOr(element, "addr", QString());
        if (peer.isEmpty() || text.isEmpty())
            continue;
        if (auto addr = addressFor(peer, text))
            talkAddresses.set(peer, std::move(*addr));
    }
    // Dials even when nothing new was added; _dialTalk skips peers already dialed.
    _dialTalk();
}

QCoro::Task<> PeerHub::_dialTalk() {
    // While unbound there is nothing to dial; noted addresses stay for a later call.
    if (!endpoint || !open)
        co_return;
    QPointer<PeerHub> self(this);
    const uint64_t binding = binding_;
    // A snapshot of the addresses, because each dial suspends and noteTalkPeers or connectPhone
    // may change the map meanwhile.
    const std::vector<std::pair<QString, NodeAddr>> known(talkAddresses.begin(),
                                                          talkAddresses.end());
    for (const auto& [peer, addr] : known) {
        if (!self || !self->_live(binding))
            co_return;
        // Skips our own id and any peer already dialed or being dialed. The mark is set before the
        // dial suspends, so a second noteTalkPeers during it does not dial the same peer twice.
        if (peer == ownEndpointId.value_or(QString()) || talkDialed.count(peer))
            continue;
        talkDialed.insert(peer);
        std::string failure;
        try {
            auto connection = co_await endpoint->dial(addr, talkAlpn);
            if (!self || !self->_live(binding))
                co_return;
            traceTalk(QString::fromLatin1("peer_hub_io:_dialTalk"),
                      QString::fromLatin1("outgoing talk"), "peer", peer,
                      talkWriters.count(peer) > 0);
            auto stream = connection->openStream();
            talkWriters[peer] = stream;
            if (!stream->write(helloLine()))
                throw QuicError("stream closed");
            // Not awaited, so the loop goes on to the next peer while this stream is read.
            _readTalk(peer, stream, connection);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // A failed dial loses its mark, so the peer is tried again on the next noteTalkPeers;
        // after a shutdown the mark is left alone, because the set was already cleared.
        if (!failure.empty()) {
            if (!self || !self->_live(binding))
                co_return;
            talkDialed.erase(peer);
            traceDialFailed(peer, failure);
        }
    }
}

QCoro::Task<> PeerHub::_readTalk(QString peer, std::shared_ptr<QuicStream> stream,
                                 std::shared_ptr<QuicConnection> connection) {
    QPointer<PeerHub> self(this);
    const uint64_t binding = binding_;
    const std::function<void(const QString&)> sink = talkSink(this, peer);
    // ended is true when the stream finished or the binding went away, and false only for a bad or
    // overlong line.
    const bool ended = co_await _lines(stream, sink);
    if (ended || !self || !self->_live(binding))
        co_return;
    // A peer that sends a bad or endless line loses its link, and nothing else.
    if (const auto it = talkWriters.find(peer); it != talkWriters.end() && it->second == stream)
        talkWriters.erase(it);
    // The writer is removed only while it is still this stream, so a newer stream to the same peer
    // keeps sending; this connection is closed either way.
    connection->close(0, QByteArrayLiteral("bad line"));
}

void PeerHub::sendTalkFrame(const QString& frame, const std::optional<QString>& except,
                            const std::set<QString>* only) {
    // Adds the newline only when it is missing, so "a" and "a\n" both go out as one line.
    const QString line = frame.endsWith(QLatin1Char('\n')) ? frame : frame + QLatin1Char('\n');
    const auto writers = talkWriters;
    // Example: with writers A, B and C, except A and only {B}, the frame goes to B alone; a null
    // `only` means every writer except `except`.
    for (const auto& [peer, writer] : writers)
        if ((!except || peer != *except) && (!only || only->count(peer)))
            writer->write(line.toUtf8());
}

void PeerHub::_write(const std::shared_ptr<QuicStream>& stream, const QString& line) {
    // Fire and forget: a write that cannot be queued is lost.
    stream->write(line.toUtf8());
}

// --- phone ---------------------------------------------------------------------------

QCoro::Task<> PeerHub::_servePhone(std::shared_ptr<QuicConnection> connection) {
    QPointer<PeerHub> self(this);
    const uint64_t binding = binding_;
    const QString peer = z32Encode(connection->remoteId());
    // A second connection from a peer whose call connection is open (a dial
    // that lost its race) takes its place only once it brings a stream.
    if (const auto it = phoneConnections.find(peer);
        it == phoneConnections.end() || !it->second->isOpen())
        phoneConnections[peer] = connection;
    // Audio is read from the connection at once, before any stream arrives.
    _readAudio(connection);
    std::shared_ptr<QuicStream> stream;
    try {
        stream = co_await connection->acceptStream();
    } catch (const std::exception&) {
        // _phoneEnded acts only if this connection is the one recorded, so a duplicate that ends
        // without a stream leaves the live call alone.
        if (self && self->_live(binding))
            self->_phoneEnded(peer, connection);
        co_return;
    }
    if (!self || !self->_live(binding))
        co_return;
    // Now that it has a stream, this connection takes the peer's place even if another one was
    // open.
    phoneConnections[peer] = connection;
    phoneWriters[peer] = stream;
    co_await _readPhone(peer, stream, connection);
}

QCoro::Task<> PeerHub::connectPhone(QString peer, QString addressText) {
    // Returns at once when the peer has an open connection and a writer; a closed connection or a
    // missing writer falls through to a new dial.
    if (const auto it = phoneConnections.find(peer);
        it != phoneConnections.end() && it->second->isOpen() && phoneWriters.count(peer))
        co_return;
    if (!endpoint || !open)
        throw QuicError("down");
    auto addr = addressFor(peer, addressText);
    if (!addr)
        throw QuicError("bad address");
    // Stored so the endpoint's resolver can find this peer by key.
    talkAddresses.set(peer, *addr);
    QPointer<PeerHub> self(this);
    const uint64_t binding = binding_;
    auto connection = co_await endpoint->dial(*addr, phoneAlpn);
    // A shutdown or rebind during the dial throws, and the new connection is not recorded.
    if (!self || !self->_live(binding))
        throw QuicError("down");
    auto stream = connection->openStream();
    // Replaces any writer and connection held for the peer.
    phoneWriters[peer] = stream;
    phoneConnections[peer] = connection;
    // Both readers start without being awaited, so connectPhone completes as soon as the stream is
    // open.
    _readPhone(peer, stream, connection);
    _readAudio(connection);
}

QCoro::Task<> PeerHub::_readPhone(QString peer, std::shared_ptr<QuicStream> stream,
                                  std::shared_ptr<QuicConnection> connection) {
    QPointer<PeerHub> self(this);
    const uint64_t binding = binding_;
    const std::function<void(const QString&)> sink = phoneSink(this, peer);
    // Every line that arrived before the end is handed on first, so a last
    // "decline" or "hangup" is heard before the end is reported.
    co_await _lines(stream, sink);
    // Only the binding that started the read reports the end, and _phoneEnded also ignores it if a
    // newer connection has replaced this one.
    if (self && self->_live(binding))
        self->_phoneEnded(peer, connection);
}

void PeerHub::_phoneEnded(const QString& peer, const std::shared_ptr<QuicConnection>& connection) {
    const auto it = phoneConnections.find(peer);
    // A connection that was replaced or dropped by dropPhone reports nothing, so the end handler
    // hears only the current connection's end.
    if (it == phoneConnections.end() || it->second != connection)
        return;
    phoneConnections.erase(it);
    phoneWriters.erase(peer);
    // A stream that broke on a bad line takes its connection with it.
    connection->close(0, QByteArrayLiteral("bye"));
    // The maps are already cleared when the handler runs, so a connectPhone from inside it dials
    // afresh.
    if (phoneEndHandler)
        phoneEndHandler(peer, std::chrono::milliseconds(connection->unheardMs()));
}

void PeerHub::keepPhoneAlive(const QString& peer) {
    // Only a peer with a recorded connection is kept alive; both durations are passed as
    // millisecond counts.
    if (const auto it = phoneConnections.find(peer); it != phoneConnections.end())
        it->second->keepAlive(uint64_t(phoneKeepAlive.count()), uint64_t(phoneQuietLimit.count()));
}

void PeerHub::sendPhone(const QString& peer, const QString& line) {
    // A peer without a writer loses the line silently.
    if (const auto it = phoneWriters.find(peer); it != phoneWriters.end())
        _write(it->second, line + QLatin1Char('\n'));
}

void PeerHub::dropPhone(const QString& peer) {
    // Unlike _phoneEnded, this never calls the end handler, and the end that _readPhone reports
    // later finds no entry and does nothing.
    phoneWriters.erase(peer);
    const auto it = phoneConnections.find(peer);
    if (it == phoneConnections.end())
        return;
    const auto connection = it->second;
    phoneConnections.erase(it);
    connection->close(0, QByteArrayLiteral("bye"));
}

void PeerHub::sendPhoneAudio(const QString& peer, const QByteArray& bytes) {
    const auto it = phoneConnections.find(peer);
    if (it == phoneConnections.end())
        return;
    try {
        // Send failures are logged with the byte count and never reach the caller.
        it->second->sendDatagram(bytes);
    } catch (const std::exception& e) {
        Json data = errorData(e.what());
        data["bytes"] = bytes.size();
        debugLog(QStringLiteral("peer_hub_io:sendPhoneAudio"),
                 QStringLiteral("datagram send failed"), data, QStringLiteral("E"));
    }
}

QCoro::Task<> PeerHub::_readAudio(std::shared_ptr<QuicConnection> connection) {
    QPointer<PeerHub> self(this);
    const uint64_t binding = binding_;
    // Computed once, so every datagram from this connection is reported under the same id.
    const QString peer = z32Encode(connection->remoteId());
    while (self && self->_live(binding)) {
        QByteArray bytes;
        try {
            // Any read error, such as the connection closing, ends the loop, as does a shutdown or
            // rebind.
            bytes = co_await connection->readDatagram();
        } catch (const std::exception&) {
            co_return;
        }
        if (!self || !self->_live(binding))
            co_return;
        // The handler is read per datagram, so setting it later still applies to a running reader.
        if (audioHandler)
            audioHandler(peer, bytes);
    }
}

// --- line framing ----------------------------------------------------------------------

QCoro::Task<bool> PeerHub::_lines(std::shared_ptr<QuicStream> stream,
                                  std::function<void(const QString&)> onLine) {
    QPointer<PeerHub> self(this);
    const uint64_t binding = binding_;
    QByteArray buffer;
    while (self && self->_live(binding)) {
        std::optional<QByteArray> part;
        try {
            // Reads up to 4096 bytes; nullopt or an exception means the stream ended, which is
            // reported as true.
            part = co_await stream->read(4096);
        } catch (const std::exception&) {
            co_return true;
        }
        if (!part || !self || !self->_live(binding))
            co_return true;
        buffer += *part;
        qsizetype start = 0;
        // Scans each newline from `start`. Example: the buffer "ab\n\ncd" gives the line "ab",
        // then an empty line that is skipped; `start` ends at 4 and the remove below keeps "cd"
        // for the next read.
        for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n', start)) {
            const qsizetype length = end - start;
            // A line over kMaxLineBytes is rejected without being decoded.
            const auto text =
                length > kMaxLineBytes ? std::nullopt : strictUtf8(buffer.mid(start, length));
            if (!text)
                co_return false;
            start = end + 1;
            if (!text->isEmpty())
                onLine(*text);
            // A handler may release the hub, so the binding is checked after each line before
            // touching any more state.
            if (!self || !self->_live(binding))
                co_return true;
        }
        buffer.remove(0, start);
        // A partial line already over the limit with no newline yet ends the reader, so an endless
        // line cannot grow the buffer without bound.
        if (buffer.size() > kMaxLineBytes)
            co_return false;
    }
    co_return true;
}
