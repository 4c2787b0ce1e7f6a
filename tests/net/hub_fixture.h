/*
 * Test helpers for PeerHub. Two coroutines turn an exception thrown by acquire or connectPhone
 * into its message text. TestHub binds a hub and logs every talk line, phone line and audio
 * datagram it gets, and peerList builds the JSON peer list that hubs are handed.
 */
#pragma once

#include "net/peer_hub_io.h"
#include "net_fixture.h"
#include "phone/z_base32.h"

#include <QCoro/QCoroTask>
#include <string>
#include <utility>
#include <vector>

// The acquire's error text, empty when the hub bound.
inline QCoro::Task<std::string> acquireHub(PeerHub* hub, std::optional<QByteArray> secret) {
    // Empty text means success, so callers compare with an empty string instead of catching.
    try {
        co_await hub->acquire(std::move(secret));
    } catch (const std::exception& e) {
        co_return std::string(e.what());
    }
    co_return std::string();
}

inline QCoro::Task<std::string> connectPhoneOf(PeerHub* hub, QString peer, QString addr) {
    try {
        co_await hub->connectPhone(std::move(peer), std::move(addr));
    } catch (const std::exception& e) {
        co_return std::string(e.what());
    }
    co_return std::string();
}

// A hub bound with a fixed seed that records every line and datagram it gets.
struct TestHub {
    PeerHub hub;
    std::vector<std::pair<QString, QString>> talk;
    std::vector<std::pair<QString, QString>> phone;
    std::vector<std::pair<QString, QByteArray>> audio;

    // The handlers are set before acquire, so anything that arrives right after binding is
    // recorded.
    explicit TestHub(char fill) {
        hub.hearTalk([this](const QString& p, const QString& l) { talk.emplace_back(p, l); });
        hub.phoneLineHandler = [this](const QString& p, const QString& l) {
            phone.emplace_back(p, l);
        };
        hub.audioHandler = [this](const QString& p, const QByteArray& b) {
            audio.emplace_back(p, b);
        };
        QCoro::waitFor(acquireHub(&hub, seedOf(fill)));
    }
    // release is awaited to its end before the hub itself is destroyed.
    ~TestHub() { QCoro::waitFor(hub.release()); }

    QString id() const { return z32Encode(hub.endpoint->publicKey()); }
    // The loopback address text a peer in this process dials.
    QString addr() const { return loopbackAddr(*hub.endpoint).text(); }
};

inline Json peerList(const std::vector<std::pair<QString, QString>>& peers) {
    Json list = Json::array();
    // Each pair is (endpoint id, address text) and gives one {endpoint, addr} object.
    for (const auto& [endpoint, addr] : peers) {
        Json entry = Json::object();
        entry["endpoint"] = toStd(endpoint);
        entry["addr"] = toStd(addr);
        list.push_back(entry);
    }
    return list;
}
