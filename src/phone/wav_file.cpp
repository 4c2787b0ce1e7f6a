/*
 * Reads and writes 16-bit PCM WAV by walking RIFF chunks. The fmt chunk must precede data, and
 * only each frame's first channel is kept.
 */
#include "phone/wav_file.h"

#include <QFile>
#include <QtEndian>

namespace {

quint32 le32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 le16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}
void put32(QByteArray& b, quint32 v) {
    char bytes[4];
    qToLittleEndian(v, bytes);
    b.append(bytes, 4);
}
void put16(QByteArray& b, quint16 v) {
    char bytes[2];
    qToLittleEndian(v, bytes);
    b.append(bytes, 2);
}

} // namespace

std::optional<WavAudio> readWav(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray b = file.readAll();
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE")
        return std::nullopt;
    int channels = 0;
    WavAudio audio;
    // Each chunk is a four-byte id, a little-endian size and a body. A body of odd size is
    // followed by one pad byte, which is why the (size & 1) step is there.
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const qsizetype size = le32(b, at + 4);
        const qsizetype body = at + 8;
        // A size that runs past the end of the file rejects the whole file instead of reading out
        // of range.
        if (size > b.size() - body)
            return std::nullopt;
        if (id == "fmt ") {
            // Only format tag 1 (integer PCM) with 16 bits per sample is accepted.
            if (size < 16 || le16(b, body) != 1 || le16(b, body + 14) != 16)
                return std::nullopt;
            channels = le16(b, body + 2);
            audio.rate = int(le32(b, body + 4));
        } else if (id == "data") {
            if (channels < 1 || audio.rate < 1)
                return std::nullopt;
            const qsizetype stride = 2 * channels;
            // Stepping one whole frame at a time takes the first channel's sample and drops a
            // partial frame at the end. For stereo the stride is 4 bytes.
            for (qsizetype i = body; i + stride <= body + size; i += stride)
                audio.samples.push_back(qint16(le16(b, i)));
            return audio;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

bool writeWav(const QString& path, const WavAudio& audio) {
    const auto dataBytes = quint32(audio.samples.size() * 2);
    QByteArray b;
    b.append("RIFF");
    // The RIFF size counts everything after this field: 4 bytes for WAVE, 24 for the fmt chunk and
    // 8 for the data header, 36 in all, plus the samples.
    put32(b, 36 + dataBytes);
    b.append("WAVEfmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, 1);
    put32(b, quint32(audio.rate));
    put32(b, quint32(audio.rate) * 2);
    put16(b, 2);
    put16(b, 16);
    b.append("data");
    put32(b, dataBytes);
    for (qint16 s : audio.samples)
        put16(b, quint16(s));
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(b) == b.size();
}
