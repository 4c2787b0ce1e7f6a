/*
 * Converts between 16-bit samples and µ-law bytes. Encoding computes each byte, and decoding looks
 * it up in a 256-entry table built at compile time from the inverse formula.
 */
#include "phone/ulaw.h"

#include <array>
#include <cstdlib>

namespace {

constexpr int kBias = 132;
constexpr int kClip = 32635;

constexpr qint16 decodeOne(quint8 byte) {
    const int u = ~byte & 0xff;
    // For byte 0xFF, u is 0 and t is 132, so the result is 0. A set top bit in the byte gives the
    // non-negative half.
    const int t = ((u & 15) * 8 + kBias) << ((u >> 4) & 7);
    return qint16((byte & 0x80) ? t - kBias : kBias - t);
}

constexpr std::array<qint16, 256> kDecode = [] {
    std::array<qint16, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = decodeOne(quint8(b));
    return table;
}();

} // namespace

quint8 ulawByte(qint16 sample) {
    const int sign = sample < 0 ? 1 : 0;
    int m = std::abs(int(sample));
    // Adding the bias reaches at most 32767 (32635 + 132), so m always fits in 15 bits.
    m = m <= kClip ? m + kBias : 32767;
    int e = 7;
    // The loop finds the highest set bit from 14 down to 8, and e is its position minus 7, or 0 if
    // none is set. For sample 0, m is 132, e is 0, the mantissa is 0 and the byte is 0xFF.
    while (e > 0 && !(m & (1 << (e + 7))))
        --e;
    const int mantissa = (m >> (e + 3)) & 15;
    return quint8(~(sign * 128 + e * 16 + mantissa));
}

qint16 ulawSample(quint8 byte) {
    return kDecode[byte];
}

QByteArray ulawOf(const qint16* samples, qsizetype count) {
    QByteArray out(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i)
        out[i] = char(ulawByte(samples[i]));
    return out;
}

QByteArray pcm16ToUlaw(const QByteArray& pcm) {
    const qsizetype count = pcm.size() / 2;
    QByteArray out(count, Qt::Uninitialized);
    const auto* bytes = reinterpret_cast<const uchar*>(pcm.constData());
    for (qsizetype i = 0; i < count; ++i)
        out[i] = char(ulawByte(qint16(bytes[2 * i] | (bytes[2 * i + 1] << 8))));
    return out;
}

QByteArray ulawToPcm16(const QByteArray& ulaw) {
    QByteArray out(ulaw.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < ulaw.size(); ++i) {
        const quint16 s = quint16(kDecode[quint8(ulaw[i])]);
        out[2 * i] = char(s & 0xff);
        out[2 * i + 1] = char(s >> 8);
    }
    return out;
}
