#include "net/path_names.h"

#include "net/socket_address.h"

#include <QHashFunctions>
#include <array>
#include <cstring>
#include <netinet/in.h>

namespace path_names {

namespace {

// fd6d:6976:6f00::/96 names relay paths, fd6d:6976:6f01::/64 local ends.
constexpr std::array<uint8_t, 12> kStandIn = {0xfd, 0x6d, 0x69, 0x76, 0x6f, 0x00,
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 8> kLocal = {0xfd, 0x6d, 0x69, 0x76, 0x6f, 0x01, 0x00, 0x00};
constexpr quint16 kStandInPort = 1;

const sockaddr_in6* asV6(const sockaddr* sa) {
    return sa->sa_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(sa) : nullptr;
}

} // namespace

bool isStandIn(const sockaddr* sa) {
    const sockaddr_in6* v6 = asV6(sa);
    return v6 && std::memcmp(&v6->sin6_addr, kStandIn.data(), kStandIn.size()) == 0;
}

bool isStandIn(const SocketAddr& addr) {
    sockaddr_storage storage;
    socklen_t size = 0;
    return toSockaddr(addr, storage, size) &&
           isStandIn(reinterpret_cast<const sockaddr*>(&storage));
}

SocketAddr standIn(uint32_t index) {
    quint8 bytes[16];
    std::memcpy(bytes, kStandIn.data(), kStandIn.size());
    for (int i = 0; i < 4; ++i)
        bytes[12 + i] = quint8(index >> (24 - 8 * i));
    return {QHostAddress(bytes), kStandInPort};
}

std::optional<uint32_t> standInIndex(const sockaddr* sa) {
    if (!isStandIn(sa))
        return std::nullopt;
    const auto* b = reinterpret_cast<const uint8_t*>(&asV6(sa)->sin6_addr);
    return uint32_t(b[12]) << 24 | uint32_t(b[13]) << 16 | uint32_t(b[14]) << 8 | uint32_t(b[15]);
}

void localFor(const sockaddr* remote, sockaddr_storage& out, socklen_t& size) {
    const size_t length =
        remote->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    // Hashes the whole sockaddr of the remote's family, port included, so remotes that differ only
    // in port normally get different local names.
    const size_t hash = qHashBits(remote, length, 0x6d69766f);
    std::memset(&out, 0, sizeof out);
    auto* local = reinterpret_cast<sockaddr_in6*>(&out);
    local->sin6_family = AF_INET6;
    auto* bytes = reinterpret_cast<uint8_t*>(&local->sin6_addr);
    std::memcpy(bytes, kLocal.data(), kLocal.size());
    // Fills at most the last 8 address bytes; with a smaller size_t the rest stay zero from the
    // memset.
    std::memcpy(bytes + kLocal.size(), &hash, std::min(sizeof hash, size_t(8)));
    local->sin6_port = htons(kStandInPort);
    size = sizeof(sockaddr_in6);
}

} // namespace path_names
