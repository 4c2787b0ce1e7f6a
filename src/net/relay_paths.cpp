/*
 * Maps each (relay link, peer key) pair to an index that path_names turns into a socket address,
 * so QUIC can treat a relay route as an ordinary remote. remoteFor finds or opens the link and
 * assigns the index; send turns the address back into the index and hands the packet to that
 * path's link. Packets arriving on a link are tagged with their pair's address before onPacket.
 * Links are only added, the home link first.
 */
#include "net/relay_paths.h"

#include "net/path_names.h"
#include "net/relay_wire.h"

namespace {

QByteArray pathKey(const RelayLink* link, const QByteArray& key) {
    // The link's pointer value keeps pairs of different relays apart; it stays valid because links
    // live in links_ until this object goes.
    return QByteArray::number(quintptr(link)) + ':' + key;
}

} // namespace

RelayPaths::RelayPaths(DeviceKey key)
    : key_(std::move(key)) {}

void RelayPaths::setHome(const QUrl& url) {
    // Only the first usable URL becomes home; later calls change nothing.
    if (!links_.empty() || !relay::usable(url))
        return;
    RelayLink* link = _open(url);
    // Only the home link's changes are forwarded; foreign links have no onChange.
    link->onChange = [this] {
        if (onChange)
            onChange();
    };
}

QUrl RelayPaths::home() const {
    return links_.empty() ? QUrl() : links_.front()->url();
}

bool RelayPaths::ready() const {
    return !links_.empty() && links_.front()->ready();
}

bool RelayPaths::settled() const {
    return !links_.empty() && links_.front()->settled();
}

std::optional<SocketAddr> RelayPaths::seen() const {
    return links_.empty() ? std::nullopt : links_.front()->seen();
}

RelayLink* RelayPaths::_open(const QUrl& url) {
    links_.push_back(std::make_unique<RelayLink>(url, key_));
    RelayLink* link = links_.back().get();
    // Copied before start(), which takes its first wait from retryFirst.
    link->retryFirst = retryFirst;
    link->retryMax = retryMax;
    // A sender without an index gets one here; when the table is full and nothing is idle, its
    // packet is dropped.
    link->onPacket = [this, link](const QByteArray& key, const QByteArray& packet) {
        const auto index = _index(link, key);
        if (index && onPacket)
            onPacket(path_names::standIn(*index), packet);
    };
    link->sendUdp = [this](const SocketAddr& to, const QByteArray& bytes) {
        if (sendUdp)
            sendUdp(to, bytes);
    };
    link->start();
    return link;
}

RelayLink* RelayPaths::_link(const QUrl& url) {
    for (const auto& link : links_)
        if (link->url() == url)
            return link.get();
    // A peer whose home relay is elsewhere is reached through that relay.
    if (links_.empty() || links_.size() > kMaxForeignLinks || !relay::usable(url))
        return nullptr;
    return _open(url);
}

std::optional<SocketAddr> RelayPaths::remoteFor(const QUrl& url, const QByteArray& key) {
    if (key.size() != relay::kKeyBytes || url.isEmpty())
        return std::nullopt;
    RelayLink* link = _link(url);
    if (!link)
        return std::nullopt;
    const auto index = _index(link, key);
    if (!index)
        return std::nullopt;
    return path_names::standIn(*index);
}

std::optional<uint32_t> RelayPaths::_index(RelayLink* link, const QByteArray& key) {
    const Clock::time_point now = Clock::now();
    const QByteArray name = pathKey(link, key);
    if (const auto it = byLinkAndKey_.constFind(name); it != byLinkAndKey_.cend()) {
        // A lookup counts as use, keeping the pair away from reuse.
        paths_[*it].used = now;
        return *it;
    }
    uint32_t index = uint32_t(paths_.size());
    if (paths_.size() >= kMaxPaths) {
        // Full: take the stand-in idle the longest, if no live path can hold it.
        const auto oldest =
            std::min_element(paths_.begin(), paths_.end(),
                             [](const Path& a, const Path& b) { return a.used < b.used; });
        // At 65536 pairs, an oldest pair last used 90 s ago is still live and yields none; one
        // idle for 130 s gives up its index.
        if (now - oldest->used < kPathIdle)
            return std::nullopt;
        index = uint32_t(oldest - paths_.begin());
        // The old pair's name is removed so its next lookup gets a new index.
        byLinkAndKey_.remove(pathKey(oldest->link, oldest->key));
        *oldest = Path{link, key, now};
    } else {
        paths_.push_back(Path{link, key, now});
    }
    byLinkAndKey_.insert(name, index);
    return index;
}

void RelayPaths::send(const sockaddr* to, const uint8_t* data, size_t size) {
    const auto index = path_names::standInIndex(to);
    // Addresses that name no index, or one past the table, are dropped.
    if (!index || *index >= paths_.size())
        return;
    Path& path = paths_[*index];
    path.used = Clock::now();
    path.link->send(path.key, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
}
