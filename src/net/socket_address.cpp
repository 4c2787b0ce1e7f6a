/*
 * Converts socket addresses between a QHostAddress and port, the "HOST:PORT" text, and the
 * sockaddr structures that system calls take. IPv4 addresses mapped into IPv6 are unwrapped before
 * printing and before a sockaddr is filled, so they go out as AF_INET.
 */
#include "net/socket_address.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

QHostAddress plainHost(const QHostAddress& host) {
    bool v4 = false;
    const quint32 a4 = host.toIPv4Address(&v4);
    return v4 ? QHostAddress(a4) : host;
}

QString addressText(const SocketAddr& addr) {
    const QHostAddress host = plainHost(addr.host);
    const QString text = host.toString();
    const QString port = QString::number(addr.port);
    return host.protocol() == QAbstractSocket::IPv6Protocol
               ? QLatin1Char('[') + text + QStringLiteral("]:") + port
               : text + QLatin1Char(':') + port;
}

std::optional<SocketAddr> readAddressText(const QString& text) {
    // The last colon splits host from port, so an IPv6 host, which holds colons itself, needs
    // brackets: "[::1]:443" gives host "::1" and port 443, while a leading colon or no colon is
    // refused.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    QString host = text.left(colon);
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    if (bracketed)
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    const QHostAddress address(host);
    if (!ok || port == 0 || port > 65535 || address.isNull() || !address.scopeId().isEmpty() ||
        bracketed != (address.protocol() == QAbstractSocket::IPv6Protocol))
        return std::nullopt;
    return SocketAddr{address, quint16(port)};
}

bool toSockaddr(const SocketAddr& addr, sockaddr_storage& out, socklen_t& size) {
    // Zeroing first leaves the unused bytes, such as the IPv6 flow info and scope id, at 0.
    std::memset(&out, 0, sizeof out);
    bool v4 = false;
    const quint32 a4 = addr.host.toIPv4Address(&v4);
    if (v4) {
        auto* sa = reinterpret_cast<sockaddr_in*>(&out);
        sa->sin_family = AF_INET;
        sa->sin_port = htons(addr.port);
        sa->sin_addr.s_addr = htonl(a4);
        size = sizeof(sockaddr_in);
        return true;
    }
    if (addr.host.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    auto* sa = reinterpret_cast<sockaddr_in6*>(&out);
    sa->sin6_family = AF_INET6;
    sa->sin6_port = htons(addr.port);
    const Q_IPV6ADDR a6 = addr.host.toIPv6Address();
    std::memcpy(&sa->sin6_addr, a6.c, 16);
    size = sizeof(sockaddr_in6);
    return true;
}

SocketAddr fromSockaddr(const sockaddr* sa) {
    if (sa->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
        return {QHostAddress(ntohl(in->sin_addr.s_addr)), ntohs(in->sin_port)};
    }
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    return {QHostAddress(reinterpret_cast<const quint8*>(&in6->sin6_addr)), ntohs(in6->sin6_port)};
}
