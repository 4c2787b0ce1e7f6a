/*
 * Checks how a `NodeAddr` is encoded: that bytes and base64 text round-trip, and how the byte
 * length follows from the relay URL and the direct entries. It also checks which malformed byte
 * and text inputs decoding refuses. It then tests how an endpoint builds its address from an
 * injected interface list, and that an address watch reports only when that list actually changes.
 */
#include "net_fixture.h"

#include "net/address_watch.h"

#include <gtest/gtest.h>

namespace {

// Covers a non-ASCII relay URL, one IPv4 and one IPv6 entry, and the highest possible port.
NodeAddr sample() {
    NodeAddr addr;
    addr.publicKey = QByteArray(32, '\x11');
    addr.relayUrl = QStringLiteral("https://relay.example/ទី");
    addr.direct.push_back({QHostAddress(QStringLiteral("192.168.1.20")), 4433});
    addr.direct.push_back({QHostAddress(QStringLiteral("2001:db8::7")), 65535});
    return addr;
}

TEST(NodeAddr, RoundTripsThroughBytesAndText) {
    const NodeAddr addr = sample();
    EXPECT_EQ(NodeAddr::decode(addr.encode()), addr);
    EXPECT_EQ(NodeAddr::fromText(addr.text()), addr);
    EXPECT_EQ(addr.text(), QString::fromLatin1(addr.encode().toBase64()));
    // Version byte, 32-byte key, 2 bytes before the UTF-8 relay URL, one more byte, then 1+4+2 = 7
    // bytes for the IPv4 entry and 1+16+2 = 19 for the IPv6 entry.
    EXPECT_EQ(addr.encode().size(), 1 + 32 + 2 + addr.relayUrl.toUtf8().size() + 1 + 7 + 19);
}

TEST(NodeAddr, RejectsBadBytes) {
    const QByteArray good = sample().encode();
    // Offset just past the relay URL. The byte after it starts the IPv4 entry with its family, and
    // offsets +5 and +6 hold that entry's port.
    const qsizetype relayEnd = 1 + 32 + 2 + sample().relayUrl.toUtf8().size();
    QByteArray badVersion = good;
    badVersion[0] = 2;
    QByteArray badFamily = good;
    badFamily[relayEnd + 1] = 5;
    QByteArray zeroPort = good;
    zeroPort[relayEnd + 1 + 5] = 0;
    zeroPort[relayEnd + 1 + 6] = 0;
    QByteArray badUtf8 = good;
    badUtf8[1 + 32 + 2] = char(0xff);
    // Empty input, a wrong version, truncation, one extra trailing byte and one missing byte, a
    // bad family, port 0 and invalid UTF-8 in the URL must each be refused.
    const QByteArray cases[] = {QByteArray(),    badVersion, good.left(20), good + 'x',
                                good.chopped(1), badFamily,  zeroPort,      badUtf8};
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(NodeAddr::decode(bytes)) << bytes.toHex().constData();
    for (const QString& text : {QString(), QStringLiteral("not base64!"), QStringLiteral("ទី")})
        EXPECT_FALSE(NodeAddr::fromText(text));
}

TEST(NodeAddr, EndpointAddressHasEveryInterfaceWithThePort) {
    auto endpoint = bindEndpoint('a');
    // Replaces real interface discovery, so the address lists exactly these hosts, each paired
    // with the endpoint's bound port.
    endpoint->interfaces = [] {
        return std::vector<QHostAddress>{QHostAddress(QStringLiteral("10.0.0.5")),
                                         QHostAddress(QStringLiteral("10.0.0.6"))};
    };
    const NodeAddr addr = endpoint->nodeAddr();
    EXPECT_EQ(addr.publicKey, endpoint->publicKey());
    ASSERT_EQ(addr.direct.size(), 2u);
    EXPECT_EQ(addr.direct[1].host, QHostAddress(QStringLiteral("10.0.0.6")));
    EXPECT_EQ(addr.direct[1].port, endpoint->port());
    // Real discovery runs here and must find at least one address, with link-local ones left out.
    const auto found = usableInterfaceAddresses();
    ASSERT_FALSE(found.empty());
    for (const QHostAddress& host : found)
        EXPECT_FALSE(host.isLinkLocal());
}

TEST(NodeAddr, WatchReportsAChangedInterfaceSet) {
    auto endpoint = bindEndpoint('a');
    std::vector<QHostAddress> hosts{QHostAddress(QStringLiteral("10.0.0.5"))};
    endpoint->interfaces = [&hosts] { return hosts; };
    std::vector<NodeAddr> reports;
    auto watch = endpoint->watchAddress([&](const NodeAddr& a) { reports.push_back(a); });
    // The first check only records the current set and reports nothing.
    watch->check();
    EXPECT_TRUE(reports.empty());
    hosts.push_back(QHostAddress(QStringLiteral("10.0.0.9")));
    watch->check();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].direct.size(), 2u);
    // A check with an unchanged set does not report again.
    watch->check();
    EXPECT_EQ(reports.size(), 1u);
}

} // namespace
