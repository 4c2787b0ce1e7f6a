#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// What the peer relay and its clients say to each other on "/v1/peer".
//
// Text messages are JSON objects with a "type": the relay opens with
// {"type":"challenge","challenge":C}; the client answers {"type":"prove","key":K,
// "signature":S}, K its Ed25519 public key and S its signature over
// relayProofMessage(C, K), both URL-safe Base64; the relay then says
// {"type":"ready","endpoint":E,"probe":P,"token":T} and, once a probe came,
// {"type":"seen","addr":"HOST:PORT"}. Binary messages carry one QUIC packet
// each: the 32-byte key of the endpoint it goes to (from the client) or comes
// from (from the relay), then the packet.
namespace relay {

// The largest QUIC packet the relay carries.
constexpr qsizetype kMaxPacket = 2048;
constexpr qsizetype kKeyBytes = 32;
constexpr qsizetype kTokenBytes = 16;

// The text a client signs to prove its key for one challenge.
QByteArray proofMessage(const QString& challenge, const QString& keyText);

// A packet frame: the peer's key, then the packet.
QByteArray frame(const QByteArray& key, const QByteArray& packet);
struct Frame {
    QByteArray key;
    QByteArray packet;
};
// None for a frame that is too short, or whose packet is empty or too large.
std::optional<Frame> readFrame(const QByteArray& bytes);

// The UDP probe a client sends from its peer socket to the relay's probe port,
// so that the relay sees the public address of that socket.
QByteArray probe(const QByteArray& token);
// The token of a well-formed probe, else none.
std::optional<QByteArray> probeToken(const QByteArray& bytes);

// The relay of a service base URL: ws or wss, path /v1/peer.
QUrl urlFor(const QString& baseUrl);
// A relay a client may use: wss, or ws to a loopback host (the proof and the
// packets of a device are never sent in the clear across a network).
bool usable(const QUrl& url);

} // namespace relay
