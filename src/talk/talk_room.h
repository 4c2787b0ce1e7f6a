#pragma once

#include "model/insertion_map.h"
#include "model/json_text.h"
#include "net/peer_seat.h"
#include "net/wake_list.h"
#include "talk/chat_near.h"
#include "talk/room_roster.h"
#include "talk/swarm_message.h"
#include "talk/talk_line.h"
#include "talk/talk_swarm.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class MivoState;
class QWebSocket;

// One open chat room: joined through the service's room relay and, over the
// peer hub, directly to the members whose addresses the relay and the swarm
// hand out. Lines that arrive by either road go into the room's chain in the
// store. The talk screen holds one while it shows the room; destroying it
// leaves the room.
class TalkRoom : public QObject {
    Q_OBJECT

public:
    TalkRoom(MivoState& state, QString room, std::unique_ptr<PeerSeat> seat,
             QObject* parent = nullptr);
    ~TalkRoom() override;

    // The fare this room bargains over, and the app's price for it.
    void setFare(std::optional<QString> fareKey, double basePrice);

    // Run once: the swarm, the relay (when a service is set), then the seat.
    QCoro::Task<> _open();
    // Sends a chat line by whichever road is up.
    void _emit(bool asBusiness, const QString& kind, const QString& text);
    // Sends a bargaining line ("ask", "allow", "end").
    void _price(const QString& op, const QString& side, double amount);
    // Tells the relay the user's new chat face and radius.
    void _publishPlace();
    // Whether lines from this tag show; in "front" only people listed near.
    bool _admits(const QString& who) const;

    const QString& room() const { return room_; }
    bool live() const { return live_; }
    bool linked() const { return linked_; }
    const QList<ChatNear>& nearPeople() const { return roster_.near(); }
    const QStringList& names() const { return roster_.names(); }
    // Endpoint id → address text, in the order they were learned.
    const InsertionMap<QString>& peerAddresses() const { return peerAddresses_; }
    // Endpoint id → the name the relay gave with it.
    const QHash<QString, QString>& peerNames() const { return peerNames_; }
    // Message ids already shown or already proven.
    const QSet<QString>& shownIds() const { return shownIds_; }
    // The code of the relay's last error answer ("rate_limited", "too_large"...),
    // until the next line is written; empty when none.
    const QString& relayError() const { return relayError_; }

    // The relay address for a service base URL: ws or wss, path /v1/room.
    static QUrl _relayUri(const QString& baseUrl);

    // The first wait before dialling a lost relay again, doubled after each
    // failed try up to the cap (tests shorten them).
    std::chrono::milliseconds rejoinFirst{1000};
    std::chrono::milliseconds rejoinMax{30000};
    // The largest relay message taken; a larger one ends its connection and
    // the room joins again. Far above a welcome of 10,000 lines of the longest
    // form, every character escaped (about 2 KB a line); tests lower it.
    quint64 relayMessageLimit = 32 << 20;

signals:
    // Live, linked, the near people, the names or the peers changed.
    void changed();

private:
    TalkSwarm& _mesh();
    void _linkMesh();
    QCoro::Task<> _joinRelay(QUrl uri);
    QWebSocket* _dialRelay(const QUrl& uri);
    static bool _settled(const QWebSocket* socket);
    void _dropRelay(QWebSocket* socket);
    void _goLive(QWebSocket* socket);
    // A live relay that ends takes the room off live and dials again.
    void _relayEnded(QWebSocket* socket);
    QCoro::Task<> _rejoin(QUrl uri);
    QCoro::Task<> _startSeat();
    std::optional<QByteArray> _seatSecret();
    PeerSeat::FrameCallback _frameCallback();
    PeerSeat::AddressCallback _addressCallback();
    void _seatStarted();
    void _onData(const QString& message);
    void _onWelcome(const Json& message);
    void _onEntry(const Json& message);
    void _onChange(const Json& message);
    void _onSwarm(const QString& frame, const QString& link);
    // A frame from a peer over the mesh; while the relay is not live, a peer
    // that speaks in this room is one of its peers, to whom the room's frames
    // then go.
    void _onMesh(const QString& peer, const QString& frame);
    void _show(const SwarmMessage& message);
    void _keepLocal(const SwarmMessage& message, bool asBusiness, bool pending);
    static Json _sayMessage(const QString& kind, const QString& text, const QString& id);
    void _rememberPeers(const Json& peers);
    void _applyPrice(const TalkLine& line);
    void _applyOffer(const QString& text);
    void _onAddress(const QString& endpoint, const QString& addr);
    void _sendRelay(const Json& message);
    Json _joinMessage() const;
    Json _placeMessage() const;
    void _placeInto(Json& message) const;
    QString _displayName() const;

    MivoState& state_;
    QString room_;
    std::unique_ptr<PeerSeat> seat_;
    std::optional<QString> fareKey_;
    double basePrice_ = 0;
    QString deviceEndpoint_;
    // The last "addr" message, told again to a relay that was lost.
    std::optional<Json> ownAddress_;

    std::optional<TalkSwarm> swarm_;
    QPointer<QWebSocket> relay_;
    // Wakes a join waiting for the relay socket to connect or fail.
    WakeList relayWake_;
    bool live_ = false;
    bool linked_ = false;
    bool closed_ = false;
    // The service names a relay for this room (it may be away).
    bool hasRelay_ = false;
    QString relayError_;
    QSet<QString> shownIds_;
    RoomRoster roster_;
    QHash<QString, QString> peerNames_;
    InsertionMap<QString> peerAddresses_;
    QSet<QString> meshPeers_;
};
