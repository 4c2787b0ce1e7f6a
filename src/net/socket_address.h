#pragma once

#include "net/node_addr.h"

#include <QString>
#include <optional>
#include <sys/socket.h>

// "HOST:PORT", with an IPv6 host in brackets; an IPv4 address mapped into
// IPv6 is written as IPv4.
QString addressText(const SocketAddr& addr);
// None for text that is not one numeric host and a port above 0.
std::optional<SocketAddr> readAddressText(const QString& text);
// The address with an IPv4 address mapped into IPv6 written as plain IPv4.
QHostAddress plainHost(const QHostAddress& host);

// The socket address form the system calls take; false for a null host.
bool toSockaddr(const SocketAddr& addr, sockaddr_storage& out, socklen_t& size);
SocketAddr fromSockaddr(const sockaddr* sa);
