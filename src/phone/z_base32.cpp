/*
 * Encodes bytes by shifting them through an accumulator and emitting five bits per character.
 * Decoding does the reverse, emitting eight bits per byte.
 */
#include "phone/z_base32.h"

#include <cstring>

namespace {
constexpr char alphabet[] = "ybndrfg8ejkmcpqxot1uwisza345h769";
} // namespace

QString z32Encode(const QByteArray& bytes) {
    QString out;
    out.reserve((bytes.size() * 8 + 4) / 5);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : bytes) {
        buffer = (buffer << 8) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out.append(QLatin1Char(alphabet[(buffer >> bits) & 31]));
        }
    }
    if (bits > 0)
        out.append(QLatin1Char(alphabet[(buffer << (5 - bits)) & 31]));
    return out;
}

std::optional<QByteArray> z32Decode(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 5 / 8);
    unsigned buffer = 0;
    int bits = 0;
    for (QChar c : text) {
        const char* at = c.unicode() < 128 && c.unicode() != 0
                             ? std::strchr(alphabet, char(c.unicode()))
                             : nullptr;
        if (!at)
            return std::nullopt;
        buffer = (buffer << 5) | unsigned(at - alphabet);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xFF));
        }
    }
    // Five or more leftover bits would be a whole character beyond the bytes, and nonzero pad bits
    // are refused. Only text the encoder could produce decodes.
    if (bits >= 5 || (buffer & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}
