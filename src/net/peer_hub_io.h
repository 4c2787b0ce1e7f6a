#pragma once

#include "model/insertion_map.h"
#include "model/json_text.h"
#include "net/address_watch.h"
#include "net/node_addr.h"
#include "net/protocol_router.h"
#include "net/quic_endpoint.h"
#include "net/wake_list.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The one owner of the device's QUIC peer endpoint, shared by the talk seats and
// the phone link. It is bound while at least one client holds it, serves
// "mivo-talk/1" and "mivo-phone/1", frames text lines on streams, carries call
// audio as datagrams and tells its listeners the device's own address. While
// bound it keeps a link to its home relay, which reaches peers that UDP
// cannot reach directly until hole punching finds a direct path.
class PeerHub : public QObject {
public:
    using AddressCallback = std::function<void(const QString& endpoint, const QString& addr)>;
    using LineHandler = std::function<void(const QString& peer, const QString& line)>;
    using AudioHandler = std::function<void(const QString& peer, const QByteArray& bytes)>;
    using EndHandler = std::function<void(const QString& peer, std::chrono::milliseconds unheard)>;
    // A connection opened or moved: the peer, its protocol, and whether its
    // path runs through a relay.
    using PathHandler =
        std::function<void(const QString& peer, const QByteArray& alpn, bool relayed)>;

    static const QByteArray talkAlpn;
    static const QByteArray phoneAlpn;
    // A buffered line longer than this ends its reader.
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    // The app's hub, created on first use, with the relay of the service.
    static PeerHub& instance();

    // Completes when the hub is bound; throws the bind failure. `secret`: the
    // device key's 32-byte seed; any other length or none binds a fresh key.
    QCoro::Task<> acquire(std::optional<QByteArray> secret);
    // Acquires for `holder`, which may go away while the hub binds: then the hold
    // is given back at once. Gives the bind failure's text, empty on success.
    QCoro::Task<std::string> acquireFor(QPointer<QObject> holder, std::optional<QByteArray> secret);
    // Completes when this holder is let go (and the hub shut down if it was the last).
    QCoro::Task<> release();
    // Adds an own-address listener; returns the action that removes it.
    std::function<void()> listen(AddressCallback callback);

    // Adds a handler of every talk line from every peer; returns the action
    // that removes it. Each seat holds one, so every open room hears the mesh.
    std::function<void()> hearTalk(LineHandler handler);

    // Learns talk peers (a list of objects with "endpoint" and "addr") and dials new ones.
    void noteTalkPeers(const Json& peers);
    // Sends one talk frame to every talk peer but `except`; with `only`, to
    // those of its peers alone (a room's frames go to that room's peers).
    void sendTalkFrame(const QString& frame, const std::optional<QString>& except,
                       const std::set<QString>* only = nullptr);

    // Completes when a phone stream to the peer is open; throws QuicError otherwise.
    // An open stream is reused; one whose connection ended is replaced.
    QCoro::Task<> connectPhone(QString peer, QString addressText);
    void sendPhone(const QString& peer, const QString& line);
    void sendPhoneAudio(const QString& peer, const QByteArray& bytes);
    void dropPhone(const QString& peer);
    // Keeps the peer's phone connection alive while a call is live: pings every
    // phoneKeepAlive, and ends it when nothing was heard for phoneQuietLimit.
    void keepPhoneAlive(const QString& peer);

    // How often a live call's connection pings, and how long its peer may be silent.
    std::chrono::milliseconds phoneKeepAlive{1000};
    std::chrono::milliseconds phoneQuietLimit{4000};

    // The home relay the endpoint keeps a link to while bound; empty: none.
    QUrl relayUrl;
    PathHandler pathHandler;
    // The interface addresses the endpoint names (tests keep them on loopback).
    std::function<std::vector<QHostAddress>()> interfaces = usableInterfaceAddresses;

    // --- fields, in order ------------------------------------------------------------
    InsertionMap<NodeAddr> talkAddresses;
    std::vector<std::pair<int, AddressCallback>> addressListeners;
    std::map<QString, std::shared_ptr<QuicStream>> talkWriters;
    std::set<QString> talkDialed;
    std::map<QString, std::shared_ptr<QuicStream>> phoneWriters;
    std::map<QString, std::shared_ptr<QuicConnection>> phoneConnections;
    std::unique_ptr<QuicEndpoint> endpoint;
    std::unique_ptr<ProtocolRouter> router;
    std::unique_ptr<AddressWatch> addressWatch;
    int holders = 0;
    bool open = false;
    std::optional<QString> ownEndpointId;
    std::optional<QString> ownAddress;
    std::vector<std::pair<int, LineHandler>> talkFrameHandlers;
    LineHandler phoneLineHandler;
    AudioHandler audioHandler;
    // Told when a phone connection ends without dropPhone (closed by the peer,
    // timed out or gone quiet), with how long before the end the peer was last
    // heard. The hub has forgotten the connection by then.
    EndHandler phoneEndHandler;

    // --- steps -----------------------------------------------------------------------
    void _bind(const std::optional<QByteArray>& secret);
    void _emit(const NodeAddr& addr);
    void _shutdown();
    QCoro::Task<> _serveTalk(std::shared_ptr<QuicConnection> connection);
    QCoro::Task<> _dialTalk();
    // Hands on the stream's lines; a bad line closes the connection.
    QCoro::Task<> _readTalk(QString peer, std::shared_ptr<QuicStream> stream,
                            std::shared_ptr<QuicConnection> connection);
    QCoro::Task<> _servePhone(std::shared_ptr<QuicConnection> connection);
    QCoro::Task<> _readPhone(QString peer, std::shared_ptr<QuicStream> stream,
                             std::shared_ptr<QuicConnection> connection);
    // Forgets the peer's phone stream and connection if they are this
    // connection's, and tells the phone end handler.
    void _phoneEnded(const QString& peer, const std::shared_ptr<QuicConnection>& connection);
    QCoro::Task<> _readAudio(std::shared_ptr<QuicConnection> connection);
    // Hands on each line until the stream ends (true) or brings a line that
    // is not UTF-8 or longer than kMaxLineBytes (false).
    QCoro::Task<bool> _lines(std::shared_ptr<QuicStream> stream,
                             std::function<void(const QString&)> onLine);
    void _write(const std::shared_ptr<QuicStream>& stream, const QString& line);
    void _onTalkLine(const QString& peer, const QString& line);

private:
    // Waits for this step's turn on the acquire/release chain.
    QCoro::Task<> _chainTurn(uint64_t ticket);
    void _chainNext();
    // True while the binding that `binding` names is still the open one.
    bool _live(uint64_t binding) const { return open && binding == binding_; }

    // The chain: steps take tickets in call order and run one at a time.
    uint64_t chainTail_ = 0;
    uint64_t chainHead_ = 0;
    WakeList chainWaiters_;
    uint64_t binding_ = 0;
    int nextListenerId_ = 0;
    int nextTalkHandlerId_ = 0;
};
