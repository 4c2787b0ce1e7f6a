/*
 * Decodes padded standard Base64 by a lookup table: each four-character group becomes three bytes,
 * and the last group is trimmed by its padding. Any text the table path cannot prove valid is
 * handed whole to QByteArray's strict decoder, so both paths give the same answer.
 */
#include "model/photo_base64.h"

#include <array>
#include <cstdint>

namespace {

// Marks a byte outside the alphabet; its high bit, never set in a 0–63 value, is what the checks
// test.
constexpr std::uint8_t kBad = 0xFF;

constexpr std::array<std::uint8_t, 256> decodingTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table)
        v = kBad;
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[std::uint8_t(alphabet[i])] = std::uint8_t(i);
    return table;
}

constexpr std::array<std::uint8_t, 256> kValue = decodingTable();

std::optional<QByteArray> byQt(std::string_view text) {
    auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return std::move(decoded.decoded);
}

} // namespace

std::optional<QByteArray> decodePhotoBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0)
        return byQt(text);
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t groups = text.size() / 4;
    std::size_t padding = 0;
    if (in[text.size() - 1] == '=')
        padding = in[text.size() - 2] == '=' ? 2 : 1;
    // Output length comes from the padding: 8 characters ending "==" give 2 groups, so 2*3-2 = 4
    // bytes.
    QByteArray out(qsizetype(groups * 3 - padding), Qt::Uninitialized);
    auto* to = reinterpret_cast<std::uint8_t*>(out.data());
    // Every whole group but the last: any byte outside the alphabet (a "=",
    // a blank, a line feed) leaves the text to QByteArray.
    std::uint32_t bad = 0;
    for (std::size_t g = 0; g + 1 < groups; ++g, in += 4, to += 3) {
        const std::uint32_t a = kValue[in[0]], b = kValue[in[1]], c = kValue[in[2]],
                            d = kValue[in[3]];
        bad |= a | b | c | d;
        // Four 6-bit values make 24 bits: values 19, 22, 5, 46 give 5071214, whose three bytes are
        // 77, 97, 110.
        const std::uint32_t bits = a << 18 | b << 12 | c << 6 | d;
        to[0] = std::uint8_t(bits >> 16);
        to[1] = std::uint8_t(bits >> 8);
        to[2] = std::uint8_t(bits);
    }
    if (bad & 0x80)
        return byQt(text);
    const std::uint32_t a = kValue[in[0]], b = kValue[in[1]];
    // Padding stands in for zero bits, and the bytes it covers are never written.
    const std::uint32_t c = padding >= 2 ? 0 : kValue[in[2]];
    const std::uint32_t d = padding >= 1 ? 0 : kValue[in[3]];
    if ((a | b | c | d) & 0x80)
        return byQt(text);
    const std::uint32_t bits = a << 18 | b << 12 | c << 6 | d;
    to[0] = std::uint8_t(bits >> 16);
    if (padding < 2)
        to[1] = std::uint8_t(bits >> 8);
    if (padding < 1)
        to[2] = std::uint8_t(bits);
    return out;
}
