/*
 * Packs and unpacks voice datagrams: one marker byte, a two-byte big-endian sequence number, then
 * the frame.
 */
#include "phone/audio_packet.h"

QByteArray packAudio(quint16 seq, const QByteArray& frame) {
    QByteArray packet;
    packet.reserve(kPacketBytes);
    packet.append(kPacketMarker);
    // High byte first: sequence 0x1234 becomes bytes 0x12 then 0x34.
    packet.append(char(seq >> 8));
    packet.append(char(seq & 0xff));
    packet.append(frame);
    return packet;
}

std::optional<AudioPacket> unpackAudio(const QByteArray& bytes) {
    if (bytes.size() != kPacketBytes || bytes[0] != kPacketMarker)
        return std::nullopt;
    const quint16 seq = quint16((quint8(bytes[1]) << 8) | quint8(bytes[2]));
    return AudioPacket{seq, bytes.mid(3)};
}
