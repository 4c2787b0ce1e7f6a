#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <optional>
#include <vector>

// One direct socket address of an endpoint.
struct SocketAddr {
    QHostAddress host;
    quint16 port = 0;

    friend bool operator==(const SocketAddr& a, const SocketAddr& b) {
        return a.host == b.host && a.port == b.port;
    }
};

// What a dialer needs to reach an endpoint: its public key, an optional relay
// and its direct socket addresses.
//
// Byte form, version 1: the version byte; the 32-byte key; the relay URL as a
// 16-bit big-endian length and UTF-8; an address count byte; per address the
// family byte (4 or 6), 4 or 16 address bytes and a 16-bit big-endian port.
struct NodeAddr {
    QByteArray publicKey;
    QString relayUrl;
    std::vector<SocketAddr> direct;

    QByteArray encode() const;
    // None for bytes that are not exactly one well-formed version-1 address.
    static std::optional<NodeAddr> decode(const QByteArray& bytes);

    // The address text: the byte form in standard Base64 with padding.
    QString text() const;
    static std::optional<NodeAddr> fromText(const QString& text);

    friend bool operator==(const NodeAddr&, const NodeAddr&) = default;
};
