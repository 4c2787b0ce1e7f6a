#pragma once

#include "identity/device_key.h"
#include "net/node_addr.h"
#include "net/relay_link.h"

#include <QHash>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <vector>

// The endpoint's relay side: the link to its home relay, links to the home
// relays of peers that live elsewhere (opened when first needed), and the
// stand-in remote address of each (relay, peer) pair, by which QUIC names the
// path through that relay.
class RelayPaths : public QObject {
public:
    explicit RelayPaths(DeviceKey key);

    // Starts the home link; an unusable URL leaves the endpoint without one.
    void setHome(const QUrl& url);
    // The home relay's URL, empty when there is none.
    QUrl home() const;
    bool ready() const;
    // Whether the home link has settled (see RelayLink::settled).
    bool settled() const;
    // The public address the home relay saw for the endpoint's socket.
    std::optional<SocketAddr> seen() const;
    // The stand-in remote for reaching `key` through the relay at `url`; none
    // when that relay is not usable.
    std::optional<SocketAddr> remoteFor(const QUrl& url, const QByteArray& key);
    // Sends one packet on the relay path that a stand-in names.
    void send(const sockaddr* to, const uint8_t* data, size_t size);

    // A packet that came through a relay, with the stand-in of its path.
    std::function<void(const SocketAddr& from, const QByteArray& packet)> onPacket;
    // The home link came up or went down, or its seen address changed.
    std::function<void()> onChange;
    // Sends bytes from the endpoint's UDP socket (the relay probes).
    std::function<void(const SocketAddr& to, const QByteArray& bytes)> sendUdp;

    std::chrono::milliseconds retryFirst{1000};
    std::chrono::milliseconds retryMax{30000};

    // Stand-ins kept at once; one unused for this long may be given again.
    static constexpr size_t kMaxPaths = 65536;
    static constexpr std::chrono::seconds kPathIdle{120};
    static constexpr size_t kMaxForeignLinks = 4;

private:
    using Clock = std::chrono::steady_clock;
    struct Path {
        RelayLink* link = nullptr;
        QByteArray key;
        Clock::time_point used;
    };

    RelayLink* _link(const QUrl& url);
    RelayLink* _open(const QUrl& url);
    std::optional<uint32_t> _index(RelayLink* link, const QByteArray& key);

    DeviceKey key_;
    // The home link first.
    std::vector<std::unique_ptr<RelayLink>> links_;
    std::vector<Path> paths_;
    QHash<QByteArray, uint32_t> byLinkAndKey_;
};
