#pragma once

#include <QByteArray>
#include <optional>

// One voice datagram: marker 0xA1, a big-endian sequence number, then one
// 20 ms frame of 160 µ-law samples.
inline constexpr int kFrameSamples = 160;
inline constexpr int kPacketBytes = 3 + kFrameSamples;
inline constexpr char kPacketMarker = char(0xA1);

struct AudioPacket {
    quint16 seq = 0;
    QByteArray frame;
};

QByteArray packAudio(quint16 seq, const QByteArray& frame);
// None for any other length or marker.
std::optional<AudioPacket> unpackAudio(const QByteArray& bytes);
