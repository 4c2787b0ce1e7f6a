#pragma once

#include <QByteArray>
#include <QtGlobal>

// G.711 µ-law with bias 132 and clip 32635.
quint8 ulawByte(qint16 sample);
qint16 ulawSample(quint8 byte);

// 16-bit little-endian PCM to one µ-law byte a sample (a trailing odd byte is
// ignored), and back.
QByteArray pcm16ToUlaw(const QByteArray& pcm);
QByteArray ulawToPcm16(const QByteArray& ulaw);
QByteArray ulawOf(const qint16* samples, qsizetype count);
