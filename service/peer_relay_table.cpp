/*
 * Keeps the relay's connections as owned records in one list, with two hash indexes into it: one
 * by proven key and one by probe token. add gives each connection a fresh challenge, a probe token
 * and a full budget. prove fills both indexes. remove clears the indexes before the record is
 * freed, so neither index points at a deleted client. spend is a token bucket that refills from
 * elapsed steady-clock time.
 */
#include "peer_relay_table.h"

#include "identity/device_key.h"
#include "net/relay_wire.h"

#include <algorithm>
#include <sodium.h>

namespace {

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(size));
    return bytes;
}

} // namespace

PeerRelayTable::Client* PeerRelayTable::add(QWebSocket* socket, const QHostAddress& address) {
    // This is a linear count over every connection; with perAddress at 16, the seventeenth
    // connection from one address gets nullptr.
    const auto held = std::count_if(clients_.begin(), clients_.end(),
                                    [&](const auto& c) { return c->address == address; });
    if (held >= limits.perAddress)
        return nullptr;
    auto client = std::make_unique<Client>();
    client->socket = socket;
    client->address = address;
    client->challenge = encodeKey(randomBytes(32));
    client->probeToken = randomBytes(relay::kTokenBytes);
    client->packetsLeft = limits.packetsPerSecond;
    client->bytesLeft = limits.bytesPerSecond;
    client->filledAt = Clock::now();
    clients_.push_back(std::move(client));
    return clients_.back().get();
}

void PeerRelayTable::remove(QWebSocket* socket) {
    const auto it = std::find_if(clients_.begin(), clients_.end(),
                                 [socket](const auto& c) { return c->socket == socket; });
    if (it == clients_.end())
        return;
    Client* client = it->get();
    // The key entry is dropped only while it still points at this client, because once a newer
    // connection has proven the same key, the entry belongs to that connection.
    if (byKey_.value(client->key) == client)
        byKey_.remove(client->key);
    byToken_.remove(client->probeToken);
    clients_.erase(it);
}

PeerRelayTable::Client* PeerRelayTable::find(QWebSocket* socket) {
    for (const auto& c : clients_)
        if (c->socket == socket)
            return c.get();
    return nullptr;
}

QWebSocket* PeerRelayTable::prove(Client& client, const QByteArray& key) {
    Client* before = byKey_.value(key);
    client.key = key;
    byKey_.insert(key, &client);
    byToken_.insert(client.probeToken, &client);
    // Proving the same key again on the same connection gives nullptr, so the relay never ends the
    // caller itself.
    return before && before != &client ? before->socket : nullptr;
}

PeerRelayTable::Client* PeerRelayTable::byKey(const QByteArray& key) {
    return byKey_.value(key);
}

PeerRelayTable::Client* PeerRelayTable::byToken(const QByteArray& token) {
    return byToken_.value(token);
}

bool PeerRelayTable::spend(Client& client, qsizetype bytes, Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - client.filledAt).count();
    client.filledAt = now;
    // A budget refills at the limit's rate and holds at most one second of it.
    client.packetsLeft =
        std::min(limits.packetsPerSecond, client.packetsLeft + seconds * limits.packetsPerSecond);
    client.bytesLeft =
        std::min(limits.bytesPerSecond, client.bytesLeft + seconds * limits.bytesPerSecond);
    // The deduction happens even when the answer is false, so a client that keeps sending past its
    // budget stays below zero for longer. At 1000 packets per second, a client with 0.5 packets
    // left holds 2.5 after 2 ms, and 1.5 after this step, so the packet passes.
    client.packetsLeft -= 1;
    client.bytesLeft -= double(bytes);
    return client.packetsLeft >= 0 && client.bytesLeft >= 0;
}
