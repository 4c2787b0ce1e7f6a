/*
 * Runs one chat room over two links: a WebSocket relay at the API's /v1/room and a mesh through a
 * PeerSeat, both carrying swarm frames through one TalkSwarm. _open links the mesh, dials the
 * relay (dialling again with doubling delays while it is down) and then starts the seat. While the
 * relay is live, its chain entries are the room's lines and its rosters decide membership. Without
 * it, messages are kept as local lines, marked pending when a relay is configured, and sent once
 * it is back. Coroutines hold a QPointer, check closed_, and end if the room is gone.
 */
#include "talk/talk_room.h"

#include "app/debug_log.h"
#include "model/json_read.h"
#include "model/state.h"
#include "phone/z_base32.h"
#include "rides/price_line.h"

#include <QCoroTimer>
#include <QWebSocket>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QString kFront = QStringLiteral("front");
const QString kMesh = QStringLiteral("mesh");
const QString kRelay = QStringLiteral("relay");

void trace(const char* location, const char* message, const Json& data, const char* letter) {
    debugLog(QString::fromLatin1(location), QString::fromLatin1(message), data,
             QString::fromLatin1(letter));
}

const char* letterFor(const QString& kind) {
    return kind == QLatin1String("price") ? "B" : "A";
}

Json typed(const char* type) {
    Json out = Json::object();
    out["type"] = type;
    return out;
}

// Wraps an encoded swarm frame as the relay's "swarm" message, the form _onData unwraps.
Json swarmMessage(const QString& frame) {
    Json out = typed("swarm");
    out["frame"] = toStd(frame);
    return out;
}

QString textMember(const Json& object, const char* key) {
    return jread::textForm(jread::member(object, key));
}

// A missing member reads as a shared null Json; _rememberPeers hands it to the seat and otherwise
// ignores it as not an array.
const Json& memberOrNull(const Json& object, const char* key) {
    static const Json kNull;
    const Json* value = jread::member(object, key);
    return value ? *value : kNull;
}

void traceRelaySkipped(const char* reason, const QString& error) {
    Json data = Json::object();
    data["reason"] = reason;
    if (!error.isEmpty())
        data["error"] = toStd(error);
    trace("talk_screen:_open", "room relay skipped", data, "C");
}

} // namespace

TalkRoom::TalkRoom(MivoState& state, QString room, std::unique_ptr<PeerSeat> seat, QObject* parent)
    : QObject(parent)
    , state_(state)
    , room_(std::move(room))
    , seat_(std::move(seat)) {}

TalkRoom::~TalkRoom() {
    // Set first, so every coroutine resumed from here on ends.
    closed_ = true;
    // A join still waiting resumes from the event loop, sees the room gone and ends.
    relayWake_.wakeAll();
    // The socket is detached from this room, both signals and parent, before its deletion is
    // queued, so none of the room's slots run for it.
    if (QWebSocket* socket = relay_.data()) {
        relay_ = nullptr;
        socket->disconnect(this);
        socket->setParent(nullptr);
        // A socket still connecting is aborted, which also ends the wait for it.
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->close();
        else
            socket->abort();
        socket->deleteLater();
    }
    if (seat_)
        seat_->close();
}

// Price lines change the fare only once a fare key is set; proposals are made from basePrice_.
void TalkRoom::setFare(std::optional<QString> fareKey, double basePrice) {
    fareKey_ = std::move(fareKey);
    basePrice_ = basePrice;
}

QString TalkRoom::_displayName() const {
    return state_.session ? state_.session->displayName : QString();
}

// Built on first use from the sender tag, or "local" when it is empty, and the room. Its name and
// who are set only here, so a later sign-in does not change them.
TalkSwarm& TalkRoom::_mesh() {
    if (!swarm_) {
        const QString who = state_.who();
        swarm_.emplace(who.isEmpty() ? QStringLiteral("local") : who, room_);
        const QString name = _displayName();
        swarm_->name = name.isEmpty() ? QStringLiteral("Guest") : name;
        swarm_->who = who;
    }
    return *swarm_;
}

// An https base gives wss and anything else gives ws; the path is replaced by /v1/room.
QUrl TalkRoom::_relayUri(const QString& baseUrl) {
    QUrl uri(baseUrl);
    uri.setScheme(uri.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                         : QStringLiteral("ws"));
    uri.setPath(QStringLiteral("/v1/room"));
    return uri;
}

// --- opening -------------------------------------------------------------------

void TalkRoom::_linkMesh() {
    // Frames the swarm sends on the mesh link go to the seat; nothing is sent once the seat is
    // gone.
    _mesh().link(kMesh, [this](const QString& frame) {
        if (seat_)
            seat_->sendFrame(frame, std::nullopt);
    });
}

QCoro::Task<> TalkRoom::_open() {
    QPointer<TalkRoom> self(this);
    _linkMesh();
    const QString base = state_.api.baseUrl();
    // Without an API base the room uses the mesh alone, and hasRelay_ stays false, so local lines
    // are not marked pending.
    if (base.isEmpty()) {
        traceRelaySkipped("no-api", QString());
    } else {
        const QUrl uri = _relayUri(base);
        // Set before dialling, so lines written while the first join waits are kept as pending.
        hasRelay_ = true;
        co_await _joinRelay(uri);
        if (!self || self->closed_)
            co_return;
        // A relay that is not there at open is dialled again like a lost one.
        if (!live_ && !relay_)
            _rejoin(uri);
    }
    // The seat starts after the first relay attempt has settled; its start trace records live_.
    co_await _startSeat();
}

QWebSocket* TalkRoom::_dialRelay(const QUrl& uri) {
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Without a bound the socket would gather whatever size a relay names.
    socket->setMaxAllowedIncomingMessageSize(relayMessageLimit);
    socket->setMaxAllowedIncomingFrameSize(relayMessageLimit);
    relay_ = socket;
    connect(socket, &QWebSocket::textMessageReceived, this, &TalkRoom::_onData);
    // Any state change wakes every waiting join, and each one then checks its own socket.
    connect(socket, &QWebSocket::stateChanged, this, [this] { relayWake_.wakeAll(); });
    socket->open(uri);
    return socket;
}

// Connecting, host lookup and closing count as unsettled; a deleted socket counts as settled.
bool TalkRoom::_settled(const QWebSocket* socket) {
    return !socket || socket->state() == QAbstractSocket::ConnectedState ||
           socket->state() == QAbstractSocket::UnconnectedState;
}

QCoro::Task<> TalkRoom::_joinRelay(QUrl uri) {
    QPointer<TalkRoom> self(this);
    QPointer<QWebSocket> socket = _dialRelay(uri);
    // Waiting on the room's own wake list rather than on the socket's signal: the
    // socket may be torn down with the room while this join is parked.
    while (self && !self->closed_ && !_settled(socket))
        co_await relayWake_.wait();
    if (!self || self->closed_)
        co_return;
    // A deleted socket, or one that ended unconnected, is given up; the caller decides whether to
    // dial again.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
        _dropRelay(socket);
        co_return;
    }
    _goLive(socket);
}

void TalkRoom::_dropRelay(QWebSocket* socket) {
    traceRelaySkipped("relay-down", socket ? socket->errorString() : QString());
    if (!socket)
        return;
    // relay_ is cleared only while it still points at this socket, so a newer dial is kept.
    if (relay_ == socket)
        relay_ = nullptr;
    socket->deleteLater();
}

void TalkRoom::_goLive(QWebSocket* socket) {
    // The disconnect is wired only for a socket that went live, so a failed dial never reaches
    // _relayEnded.
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { _relayEnded(socket); });
    _mesh().link(kRelay, [this](const QString& frame) { _sendRelay(swarmMessage(frame)); });
    live_ = true;
    emit changed();
    // The join is the first message this link sends, ahead of the hello, the address and the
    // pending lines.
    _sendRelay(_joinMessage());
    _sendRelay(swarmMessage(_mesh().hello()));
    // A relay dialled again has forgotten how the mesh reaches this device.
    if (ownAddress_)
        _sendRelay(*ownAddress_);
    // Lines written while the relay was away join the chain only now, in order.
    for (const ChatMessage& line : state_.pendingLines(room_))
        _sendRelay(_sayMessage(line.kind, line.text, line.id));
}

void TalkRoom::_relayEnded(QWebSocket* socket) {
    // A socket that is no longer current is ignored, so an old socket's late disconnect leaves a
    // newer link alone.
    if (closed_ || socket != relay_)
        return;
    relay_ = nullptr;
    // The URL is read before deletion is queued and is dialled again unchanged.
    const QUrl uri = socket->requestUrl();
    socket->deleteLater();
    live_ = false;
    emit changed();
    _rejoin(uri);
}

QCoro::Task<> TalkRoom::_rejoin(QUrl uri) {
    QPointer<TalkRoom> self(this);
    // The delay doubles after each failed try, capped at rejoinMax.
    std::chrono::milliseconds delay = rejoinFirst;
    for (;;) {
        co_await QCoro::sleepFor(delay);
        // A dial already under way, or a live link, ends this loop, so a second loop does not dial
        // over it.
        if (!self || self->closed_ || self->relay_)
            co_return;
        co_await self->_joinRelay(uri);
        if (!self || self->closed_ || self->live_)
            co_return;
        delay = std::min(delay * 2, self->rejoinMax);
    }
}

// On a failure to read the device key, the seat starts without a secret and deviceEndpoint_ stays
// empty. Only the secret's length is traced.
std::optional<QByteArray> TalkRoom::_seatSecret() {
    std::optional<QByteArray> secret;
    deviceEndpoint_.clear();
    try {
        const DeviceKey key = state_._deviceKey();
        secret = key.seed;
        // _onAddress compares reported endpoints with this z-base-32 form of the public key.
        deviceEndpoint_ = z32Encode(key.publicKey);
    } catch (const std::exception&) {
        secret.reset();
    }
    Json data = Json::object();
    data["secretLen"] = secret ? secret->size() : 0;
    data["deviceEndpoint"] = toStd(deviceEndpoint_);
    data["room"] = toStd(room_);
    data["live"] = live_;
    trace("talk_screen:_open", "starting peer seat", data, "C");
    return secret;
}

PeerSeat::FrameCallback TalkRoom::_frameCallback() {
    // The callbacks hold a QPointer rather than this, so a call after the room is gone does
    // nothing.
    return [self = QPointer<TalkRoom>(this)](const QString& peer, const QString& line) {
        if (self && !self->closed_)
            self->_onMesh(peer, line);
    };
}

PeerSeat::AddressCallback TalkRoom::_addressCallback() {
    return [self = QPointer<TalkRoom>(this)](const QString& endpoint, const QString& addr) {
        if (self && !self->closed_)
            self->_onAddress(endpoint, addr);
    };
}

QCoro::Task<> TalkRoom::_startSeat() {
    QPointer<TalkRoom> self(this);
    if (!seat_)
        co_return;
    co_await seat_->start(_frameCallback(), _addressCallback(), _seatSecret());
    if (!self || self->closed_)
        co_return;
    _seatStarted();
}

void TalkRoom::_seatStarted() {
    // linked_ copies the seat's flag once, when start returns.
    linked_ = seat_->linked;
    emit changed();
    Json data = Json::object();
    data["room"] = toStd(room_);
    data["linked"] = linked_;
    trace("talk_screen:_open", "peer seat start returned", data, "E");
}

void TalkRoom::_onAddress(const QString& endpoint, const QString& addr) {
    Json data = Json::object();
    data["endpoint"] = toStd(endpoint);
    data["addrLen"] = addr.size();
    data["isDevice"] = endpoint == deviceEndpoint_;
    trace("talk_screen:publish", "peer address", data, "E");
    // The latest address is kept whole as an "addr" message, so a relay dialled later is told it
    // in _goLive.
    ownAddress_ = typed("addr");
    (*ownAddress_)["endpoint"] = toStd(endpoint);
    (*ownAddress_)["addr"] = toStd(addr);
    // _sendRelay drops it unless the socket is connected.
    if (relay_)
        _sendRelay(*ownAddress_);
}

// --- what the relay sends ------------------------------------------------------

void TalkRoom::_onData(const QString& text) {
    const auto parsed = parseJson(text);
    // Bad JSON, non-objects and anything after close are dropped; unknown types are ignored.
    if (!parsed || !parsed->is_object() || closed_)
        return;
    const Json& message = *parsed;
    const QString type = textMember(message, "type");
    if (type == QLatin1String("welcome")) {
        _onWelcome(message);
    } else if (type == QLatin1String("entry")) {
        _onEntry(message);
    } else if (type == QLatin1String("swarm")) {
        const QString frame = textMember(message, "frame");
        if (!frame.isEmpty())
            _onSwarm(frame, kRelay);
    } else if (type == QLatin1String("error")) {
        // The error stays until the next line is sent from here; _emit clears it.
        relayError_ = textMember(message, "error");
        emit changed();
    } else if (type == QLatin1String("presence")) {
        _rememberPeers(memberOrNull(message, "peers"));
        roster_.takeWhole(message);
        emit changed();
    } else if (type == QLatin1String("member") || type == QLatin1String("gone")) {
        _onChange(message);
    }
}

void TalkRoom::_onWelcome(const Json& message) {
    if (const Json* log = jread::member(message, "log"); log && log->is_array()) {
        // Held lines are keyed by "seq proof", so a welcome repeated after a rejoin applies no
        // price offer a second time.
        QSet<QString> held;
        for (const ChatMessage& m : state_.messages)
            if (m.placeId == room_)
                held.insert(QString::number(m.seq) + QLatin1Char(' ') + m.proof);
        for (const Json& element : *log) {
            const auto line = TalkLine::fromJson(element);
            // The relay speaks for this room only; lines of another room are not
            // taken from it.
            if (!line || line->room != room_)
                continue;
            const QString key = QString::number(line->seq) + QLatin1Char(' ') + line->proof;
            const bool already = held.contains(key);
            const size_t before = state_.messages.size();
            // appendTalk keeps its own checks; held grows only when the line was added.
            state_.appendTalk(*line);
            if (state_.messages.size() > before)
                held.insert(key);
            // A line repeated within the log counts once, when its first copy was added.
            if (!already)
                _applyPrice(*line);
        }
    }
    _rememberPeers(memberOrNull(message, "peers"));
    roster_.takeWhole(message);
    emit changed();
}

void TalkRoom::_onEntry(const Json& message) {
    const QString id = textMember(message, "id");
    // A missing entry reads as null, and fromJson gives none for it.
    auto line = TalkLine::fromJson(memberOrNull(message, "entry"));
    if (line && line->room != room_)
        line.reset();
    // The chain now holds the line that was kept locally under this id.
    if (line && line->checksOut())
        state_.settleLocalLine(room_, id);
    // _admits decides by the front room's roster; a refused line has still settled its local copy
    // above.
    if (line && _admits(line->who)) {
        const size_t before = state_.messages.size();
        state_.appendTalk(*line);
        if (state_.messages.size() > before)
            _applyPrice(*line);
    }
    // Entry ids join shownIds_, so the same message arriving later as a mesh frame is not shown
    // again.
    const bool alreadySeen = shownIds_.contains(id);
    if (!id.isEmpty())
        shownIds_.insert(id);

    // Checking the whole chain for the trace costs a pass over the room per entry.
    if (debugLogOn()) {
        const std::vector<ChatMessage> thread = state_.thread(room_);
        const QString shownWho = thread.empty() ? QString() : thread.back().who;
        const QString shownProof = thread.empty() ? QString() : thread.back().proof;
        Json data = Json::object();
        data["swarmId"] = toStd(id);
        data["alreadySeen"] = alreadySeen;
        data["serverWho"] = toStd(line ? line->who : QString());
        data["serverProof"] = toStd(line ? line->proof : QString());
        data["shownWho"] = toStd(shownWho);
        data["shownProof"] = toStd(shownProof);
        data["proofKept"] = line && shownProof == line->proof;
        data["threadLen"] = thread.size();
        data["talkOk"] = state_.talkOk(room_);
        trace("talk_screen:entry", "proof entry arrived", data, "A");
    }

    _rememberPeers(memberOrNull(message, "peers"));
}

void TalkRoom::_onChange(const Json& message) {
    // A change that names no member is dropped whole, its peer included.
    if (!roster_.takeChange(message))
        return;
    if (const Json* peer = jread::member(message, "peer"); peer && peer->is_object())
        _rememberPeers(Json::array({*peer}));
    emit changed();
}

void TalkRoom::_onSwarm(const QString& frame, const QString& link) {
    const SwarmEffect effect = _mesh().receive(link, frame);
    if (effect.message) {
        // While the relay is live, chat arrives as chain entries, so a swarm message is only
        // traced.
        if (live_) {
            Json data = Json::object();
            data["id"] = toStd(effect.message->id);
            data["kind"] = toStd(effect.message->kind);
            trace("talk_screen:_onSwarm", "swarm frame left for the proof", data,
                  letterFor(effect.message->kind));
        } else {
            _show(*effect.message);
        }
    }
    if (!effect.peers.isEmpty() && seat_) {
        Json peers = Json::array();
        for (const SwarmPeer& peer : effect.peers) {
            // The swarm's id is sent to the seat as "endpoint".
            Json entry = Json::object();
            entry["endpoint"] = toStd(peer.id);
            entry["addr"] = toStd(peer.addr);
            peers.push_back(std::move(entry));
        }
        // While the relay is live its lists alone say who is in the room: a
        // mesh frame could name anyone, so those it names are only dialed.
        if (live_ && link == kMesh)
            seat_->dialPeers(peers);
        else
            seat_->notePeers(peers);
    }
}

void TalkRoom::_onMesh(const QString& peer, const QString& frame) {
    // Any mesh peer can name any room; only without a live relay, which would
    // list the room's members itself, is a speaker taken for a member.
    if (seat_ && !live_ && !meshPeers_.contains(peer)) {
        const auto message = SwarmMessage::decode(frame);
        if (message && message->topic == room_) {
            meshPeers_.insert(peer);
            Json entry = Json::object();
            entry["endpoint"] = toStd(peer);
            seat_->notePeers(Json::array({entry}));
        }
    }
    _onSwarm(frame, kMesh);
}

void TalkRoom::_show(const SwarmMessage& message) {
    // A message with an id shows once; one without an id is checked against the last line below.
    if (!message.id.isEmpty()) {
        if (shownIds_.contains(message.id))
            return;
        shownIds_.insert(message.id);
    }
    const QString sender = message.who.isEmpty() ? message.from : message.who;
    // A refused sender's id stays recorded, so another copy is not considered again.
    if (!_admits(sender)) {
        Json data = Json::object();
        data["id"] = toStd(message.id);
        data["who"] = toStd(sender);
        trace("talk_screen:_show", "swarm id consumed but not shown", data, "A");
        return;
    }
    Json data = Json::object();
    data["id"] = toStd(message.id);
    data["kind"] = toStd(message.kind);
    data["who"] = toStd(message.who);
    data["live"] = live_;
    data["signedIn"] = state_.session.has_value();
    trace("talk_screen:_show", "swarm frame applied locally", data, letterFor(message.kind));

    // Without an id, a repeat of the room's last kind and text counts as the same message: two
    // id-less "ok" texts in a row keep one.
    if (message.id.isEmpty()) {
        const std::vector<ChatMessage> thread = state_.thread(room_);
        if (!thread.empty() && thread.back().kind == message.kind &&
            thread.back().text == message.text)
            return;
    }
    // An untagged message named "Shop" is taken as the business's, matching how _emit writes
    // business lines.
    const bool asBusiness = message.who.isEmpty() && message.name == QLatin1String("Shop");
    _keepLocal(message, asBusiness, false);
}

void TalkRoom::_keepLocal(const SwarmMessage& message, bool asBusiness, bool pending) {
    if (!message.id.isEmpty())
        shownIds_.insert(message.id);
    ChatMessage line;
    line.id = message.id;
    line.placeId = room_;
    line.text = message.text;
    line.asBusiness = asBusiness;
    line.at = QDateTime::currentDateTime();
    line.kind = message.kind;
    line.name = message.name;
    line.who = message.who;
    line.pending = pending;
    state_.keepLocalLine(std::move(line));
}

bool TalkRoom::_admits(const QString& who) const {
    const QList<ChatNear>& near = roster_.near();
    // Senders are checked only in the front room, and only against a roster that lists people; a
    // blank sender is let through.
    if (room_ != kFront || who.isEmpty() || near.isEmpty() ||
        std::any_of(near.begin(), near.end(),
                    [&](const ChatNear& person) { return person.who == who; }))
        return true;
    // Our own name is a digest: asked last, as a welcome asks this of every line.
    return who == state_.who();
}

void TalkRoom::_rememberPeers(const Json& peers) {
    // The seat receives every value, even one that is not an array.
    if (seat_)
        seat_->notePeers(peers);
    if (!peers.is_array())
        return;
    if (swarm_) {
        QList<SwarmPeer> listed;
        for (const Json& element : peers)
            if (element.is_object())
                listed.append({textMember(element, "endpoint"), textMember(element, "addr")});
        // When _merge returns a non-empty result and the relay is live, a fresh hello is sent.
        if (!swarm_->_merge(listed).isEmpty() && live_)
            _sendRelay(swarmMessage(swarm_->hello()));
    }
    bool learned = false;
    for (const Json& element : peers) {
        if (!element.is_object())
            continue;
        const QString endpoint = textMember(element, "endpoint");
        const QString name = textMember(element, "name").trimmed();
        const QString addr = textMember(element, "addr");
        if (endpoint.isEmpty())
            continue;
        // A blank name never erases a known one; changed is emitted once, however many peers
        // changed.
        if (!name.isEmpty() && peerNames_.value(endpoint) != name) {
            peerNames_.insert(endpoint, name);
            learned = true;
        }
        if (!addr.isEmpty()) {
            const QString* old = peerAddresses_.find(endpoint);
            if (!old || *old != addr) {
                peerAddresses_.set(endpoint, addr);
                learned = true;
            }
        }
    }
    if (learned)
        emit changed();
}

// --- prices --------------------------------------------------------------------

void TalkRoom::_applyPrice(const TalkLine& line) {
    // Only with a fare key are price lines applied. Lines this device wrote are skipped, matched
    // by sender tag or, for untagged lines, by display name.
    if (!fareKey_ || line.kind != QLatin1String("price"))
        return;
    const QString own = state_.who();
    if (!line.who.isEmpty() && line.who == own)
        return;
    if (line.who.isEmpty() && line.name == _displayName())
        return;
    _applyOffer(line.text);
}

void TalkRoom::_applyOffer(const QString& text) {
    const auto offer = PriceLine::parse(text);
    if (!offer)
        return;
    const QString& key = *fareKey_;
    const auto ask = state_.askFor(key);
    // Prices within 0.009 USD count as equal, so 4.999 matches 5.00.
    const auto near = [&](const FareBid& bid) { return std::abs(bid.usd - offer->usd) <= 0.009; };
    if (offer->kind == QLatin1String("ask")) {
        // A repeat of the pending ask from the same side is ignored; any other ask is proposed
        // from basePrice_.
        if (ask && ask->pending && ask->pending->side == offer->role && near(*ask->pending))
            return;
        state_.proposeFare(key, offer->role, basePrice_, offer->usd);
    } else if (offer->kind == QLatin1String("allow")) {
        // Allow settles only a pending bid at the same price, from either side.
        if (ask && ask->pending && near(*ask->pending))
            state_.allowFare(key);
    } else if (offer->kind == QLatin1String("end")) {
        if (ask && !ask->ended)
            state_.endFare(key);
    }
}

void TalkRoom::_price(const QString& op, const QString& side, double amount) {
    // Prices travel as ordinary "price" chat lines in PriceLine's text form.
    _emit(false, QStringLiteral("price"), PriceLine{op, amount, side}.encode());
}

// --- sending -------------------------------------------------------------------

void TalkRoom::_emit(bool asBusiness, const QString& kind, const QString& text) {
    const bool front = room_ == kFront;
    // The "hide" face sends nothing in the front room.
    if (front && state_.chatFace == QLatin1String("hide"))
        return;
    QString name;
    if (asBusiness) {
        name = QStringLiteral("Shop");
    } else if (!front || state_.chatFace == QLatin1String("name")) {
        name = _displayName();
        if (name.isEmpty())
            name = QStringLiteral("Guest");
    }
    // Business lines carry no sender tag; _show relies on that to recognise them.
    const QString who = asBusiness ? QString() : state_.who();
    const auto message = _mesh().broadcast(kind, name, text, who);
    // When broadcast gives no message, nothing is sent or kept.
    if (!message)
        return;
    if (!relayError_.isEmpty()) {
        relayError_.clear();
        emit changed();
    }
    // Away from the relay a line takes no chain position: the relay's chain
    // would fork from this device's, and every later relay line be refused.
    // It waits for the relay, when the room has one.
    if (live_)
        _sendRelay(_sayMessage(message->kind, message->text, message->id));
    else
        _keepLocal(*message, asBusiness, hasRelay_);
}

Json TalkRoom::_sayMessage(const QString& kind, const QString& text, const QString& id) {
    Json say = typed("say");
    say["kind"] = toStd(kind);
    say["text"] = toStd(text);
    // The id lets the returning entry settle the local copy kept under it.
    say["id"] = toStd(id);
    return say;
}

void TalkRoom::_publishPlace() {
    // A place update goes out only over a live link.
    if (live_ && relay_)
        _sendRelay(_placeMessage());
}

void TalkRoom::_sendRelay(const Json& message) {
    // Messages sent while not connected are dropped silently.
    if (relay_ && relay_->state() == QAbstractSocket::ConnectedState)
        relay_->sendTextMessage(dumpJsonText(message));
}

Json TalkRoom::_joinMessage() const {
    Json out = typed("join");
    out["room"] = toStd(room_);
    const QString name = _displayName();
    out["name"] = toStd(name.isEmpty() ? QStringLiteral("Guest") : name);
    const auto& session = state_.session;
    // A session with a non-empty token joins by token; any other joins with the guest id.
    if (session && session->token && !session->token->isEmpty())
        out["token"] = toStd(*session->token);
    else
        out["guest"] = toStd(state_.guestId);
    _placeInto(out);
    return out;
}

Json TalkRoom::_placeMessage() const {
    Json out = typed("place");
    _placeInto(out);
    return out;
}

void TalkRoom::_placeInto(Json& message) const {
    // Without a fix the default place is sent; join and place both carry the radius and the face.
    const TripFix at = state_.fix.value_or(kDefaultFix);
    message["lat"] = at.lat;
    message["lng"] = at.lng;
    message["radius"] = state_.chatRadiusKm;
    message["face"] = toStd(state_.chatFace);
}
