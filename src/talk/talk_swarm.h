#pragma once

#include "model/insertion_map.h"
#include "talk/swarm_message.h"

#include <QList>
#include <QSet>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

// What one received frame changed: a chat message to show, and the peers the
// swarm had not known.
struct SwarmEffect {
    std::optional<SwarmMessage> message;
    QList<SwarmPeer> peers;
};

// The gossip of one room: numbers and floods chat frames over every link but
// the one they came by, drops what it has seen, and trades peer addresses so
// that members can dial each other.
class TalkSwarm {
public:
    using Sender = std::function<void(const QString& frame)>;

    static constexpr qsizetype kMaxPeers = 32;
    static constexpr qsizetype kCardPeers = 8;
    static constexpr size_t kMaxSeen = 500;

    TalkSwarm(QString selfId, QString room);

    // Adds or replaces the link of that name ("mesh", "relay").
    void link(const QString& name, Sender sender);
    bool hasLinks() const;

    // Own hello frame: the first peers of the table as a card.
    QString hello() const;
    // Sends a new chat message on every link; none for a blank text or a kind
    // that is not a chat kind.
    std::optional<SwarmMessage> broadcast(const QString& kind, const QString& name,
                                          const QString& text, const QString& who);
    SwarmEffect receive(const QString& link, const QString& frame);

    // The peers that were new, in order; the table stops growing at 32.
    QList<SwarmPeer> _merge(const QList<SwarmPeer>& peers);
    // Answers a hello on its own link with peers it did not list.
    void _reply(const QString& link, const QList<SwarmPeer>& listed);
    void _forward(const QString& link, const QString& frame);
    // True when the id is new; the seen list keeps the last 500.
    bool _remember(const QString& id);
    bool _peerOk(const SwarmPeer& peer) const;
    QList<SwarmPeer> _card() const;

    const QString& selfId() const { return selfId_; }
    const QString& room() const { return room_; }
    const InsertionMap<QString>& peerTable() const { return peers_; }

    QString name;
    QString who;

private:
    QString selfId_;
    QString room_;
    InsertionMap<Sender> links_;
    InsertionMap<QString> peers_;
    std::deque<QString> seen_;
    QSet<QString> seenSet_;
    qint64 counter_ = 0;
};
