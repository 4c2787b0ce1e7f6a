#pragma once

#include "net/node_addr.h"

#include <cstdint>
#include <optional>
#include <sys/socket.h>

// ngtcp2 names a path by its local and remote socket addresses. A path through
// a relay gets a stand-in remote address from a private IPv6 prefix that never
// reaches the wire. Every path also gets a local name derived from its remote,
// because ngtcp2 moves a connection only to a path whose local address differs
// from the current one; the one UDP socket sends on all of them.
namespace path_names {

bool isStandIn(const sockaddr* sa);
bool isStandIn(const SocketAddr& addr);
SocketAddr standIn(uint32_t index);
std::optional<uint32_t> standInIndex(const sockaddr* sa);

// The local name of the path to `remote`.
void localFor(const sockaddr* remote, sockaddr_storage& out, socklen_t& size);

} // namespace path_names
