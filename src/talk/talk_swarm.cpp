/*
 * The gossip of one room, as data moves through it: broadcast builds a chat message, gives it a
 * hashed id, remembers that id and sends the frame on every named link. receive decodes frames for
 * this room, merges peer lists from hello and peers frames, and passes each new chat frame on to
 * every link except the one it arrived by. The link map, the peer table and the seen list are
 * shared by these paths. The table and the links keep the order in which entries were added.
 */
#include "talk/talk_swarm.h"

#include "model/iso_time.h"

#include <QCryptographicHash>
#include <utility>

namespace {

const QString kHello = QStringLiteral("hello");
const QString kPeers = QStringLiteral("peers");

} // namespace

TalkSwarm::TalkSwarm(QString selfId, QString room)
    : selfId_(std::move(selfId))
    , room_(std::move(room)) {}

void TalkSwarm::link(const QString& name, Sender sender) {
    links_.set(name, std::move(sender));
}

bool TalkSwarm::hasLinks() const {
    return !links_.empty();
}

QString TalkSwarm::hello() const {
    SwarmMessage message;
    message.topic = room_;
    message.kind = kHello;
    message.text = QStringLiteral("joined");
    message.from = selfId_;
    message.name = name;
    message.who = who;
    message.peers = _card();
    return message.encode();
}

std::optional<SwarmMessage> TalkSwarm::broadcast(const QString& kind, const QString& name,
                                                 const QString& text, const QString& who) {
    // Blank text, or text that _words cuts down to nothing, sends nothing and leaves name, who and
    // the counter unchanged.
    const QString words = swarm::_words(text, 280);
    if (words.isEmpty())
        return std::nullopt;
    SwarmMessage message;
    message.kind = kind;
    if (!message.chat())
        return std::nullopt;
    // Stored so that later hello and peers frames carry the same name and tag.
    this->name = swarm::_words(name, 24);
    this->who = swarm::_words(who, 16);
    ++counter_;
    const QString at = isoUtc(utcNow());
    // The id is the first 32 hex digits of a SHA-256 over the room, sender, kind, tag, time,
    // counter and text; the counter keeps two equal texts sent at the same time apart.
    const QString body = QStringLiteral("mivo-swarm/1\n") + room_ + QLatin1Char('\n') + selfId_ +
                         QLatin1Char('\n') + kind + QLatin1Char('\n') + this->who +
                         QLatin1Char('\n') + at + QLatin1Char('\n') + QString::number(counter_) +
                         QLatin1Char('\n') + words + QLatin1Char('\n');
    message.topic = room_;
    message.text = words;
    message.from = selfId_;
    message.id = QString::fromLatin1(
        QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    message.name = this->name;
    message.who = this->who;
    // Remembering its own id makes receive drop this message when another member floods it back.
    _remember(message.id);
    const QString frame = message.encode();
    // The loop runs over a copy, so a sender that changes links_ does not disturb it.
    const auto links = links_;
    for (const auto& [link, send] : links)
        send(frame);
    return message;
}

SwarmEffect TalkSwarm::receive(const QString& link, const QString& frame) {
    const auto message = SwarmMessage::decode(frame);
    if (!message || message->topic != room_)
        return {};
    if (message->kind == kHello) {
        SwarmEffect effect{std::nullopt, _merge(message->peers)};
        _reply(link, message->peers);
        return effect;
    }
    if (message->kind == kPeers)
        return {std::nullopt, _merge(message->peers)};
    // A chat frame counts only when it has text and an id, did not come from this member, and has
    // an id not seen before; otherwise nothing is shown or forwarded.
    if (!message->chat() || message->text.isEmpty() || message->id.isEmpty() ||
        message->from == selfId_ || !_remember(message->id))
        return {};
    _forward(link, frame);
    return {message, {}};
}

QList<SwarmPeer> TalkSwarm::_merge(const QList<SwarmPeer>& peers) {
    QList<SwarmPeer> added;
    for (const SwarmPeer& peer : peers) {
        if (!_peerOk(peer) || peers_.contains(peer.id))
            continue;
        // Once 32 peers are known, the rest of the list is ignored, including valid ones.
        if (qsizetype(peers_.size()) >= kMaxPeers)
            break;
        peers_.set(peer.id, peer.addr);
        added.append(peer);
    }
    return added;
}

void TalkSwarm::_reply(const QString& link, const QList<SwarmPeer>& listed) {
    const Sender* send = links_.find(link);
    if (!send)
        return;
    QSet<QString> known;
    for (const SwarmPeer& peer : listed)
        known.insert(peer.id);
    QList<SwarmPeer> others;
    // Sends at most 8 peers, in the order learned, leaving out those the hello listed. Example:
    // with A to J known and A listed, the reply carries B to I.
    for (const auto& [id, addr] : peers_) {
        if (others.size() >= kCardPeers)
            break;
        if (!known.contains(id))
            others.append({id, addr});
    }
    if (others.isEmpty())
        return;
    SwarmMessage message;
    message.topic = room_;
    message.kind = kPeers;
    message.text = kPeers;
    message.from = selfId_;
    message.name = name;
    message.who = who;
    message.peers = others;
    // The sender is copied so the call does not run through a pointer into links_.
    const Sender copy = *send;
    copy(message.encode());
}

void TalkSwarm::_forward(const QString& link, const QString& frame) {
    const auto links = links_;
    for (const auto& [name, send] : links)
        if (name != link)
            send(frame);
}

bool TalkSwarm::_remember(const QString& id) {
    if (id.isEmpty() || seenSet_.contains(id))
        return false;
    seen_.push_back(id);
    seenSet_.insert(id);
    // The 501st new id pushes the oldest out of both the list and the set.
    if (seen_.size() > kMaxSeen) {
        seenSet_.remove(seen_.front());
        seen_.pop_front();
    }
    return true;
}

bool TalkSwarm::_peerOk(const SwarmPeer& peer) const {
    return !peer.id.isEmpty() && peer.id.size() <= 80 && !peer.addr.isEmpty() &&
           peer.addr.size() <= 4000 && peer.id != selfId_;
}

QList<SwarmPeer> TalkSwarm::_card() const {
    QList<SwarmPeer> card;
    for (const auto& [id, addr] : peers_) {
        if (card.size() >= kCardPeers)
            break;
        card.append({id, addr});
    }
    return card;
}
