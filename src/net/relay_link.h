#pragma once

#include "identity/device_key.h"
#include "net/node_addr.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QWebSocket;

// One link to a peer relay: a WebSocket on which the endpoint proves its
// device key and then sends and receives QUIC packets by endpoint key. A lost
// link is dialled again, after a wait that doubles up to a cap. While up, it
// probes the relay's UDP port from the endpoint's socket, so the relay can
// report the public address of that socket.
class RelayLink : public QObject {
public:
    RelayLink(QUrl url, DeviceKey key);
    ~RelayLink() override;

    const QUrl& url() const { return url_; }
    // Dials now, and again after every loss until the link is destroyed.
    void start();
    bool ready() const { return ready_; }
    // Sends one packet to the endpoint with this key; lost while not ready.
    void send(const QByteArray& key, const QByteArray& packet);
    // The public address of the endpoint's UDP socket as the relay saw it.
    const std::optional<SocketAddr>& seen() const { return seen_; }
    // True once the link has come up and learned what it can (the seen address,
    // or that none comes), or has failed at least once.
    bool settled() const { return settled_; }

    // Probes sent without an answer before the link counts as settled.
    static constexpr int kProbesBeforeSettled = 3;

    // A packet from the endpoint with this key.
    std::function<void(const QByteArray& key, const QByteArray& packet)> onPacket;
    // The link came up, went down or settled, or the seen address changed.
    std::function<void()> onChange;
    // Sends bytes from the endpoint's UDP socket.
    std::function<void(const SocketAddr& to, const QByteArray& bytes)> sendUdp;

    std::chrono::milliseconds retryFirst{1000};
    std::chrono::milliseconds retryMax{30000};
    // Probes go this often until the relay reports an address, then every
    // `probeRefresh` to keep the mapping alive and notice a change.
    std::chrono::milliseconds probeEvery{1000};
    std::chrono::milliseconds probeRefresh{25000};

private:
    void _dial();
    void _onState();
    void _onText(const QString& text);
    void _onBinary(const QByteArray& bytes);
    void _lost();
    void _probe();
    void _settle();

    QUrl url_;
    DeviceKey key_;
    QPointer<QWebSocket> socket_;
    QTimer retry_;
    QTimer probes_;
    std::chrono::milliseconds wait_;
    bool ready_ = false;
    bool settled_ = false;
    int probesUnanswered_ = 0;
    std::optional<SocketAddr> seen_;
    std::optional<SocketAddr> probeTo_;
    QByteArray probeToken_;
};
