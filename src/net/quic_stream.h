#pragma once

#include "net/wake_list.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <deque>
#include <ngtcp2/ngtcp2.h>
#include <optional>
#include <string>

class QuicConnection;

// One bidirectional QUIC stream. Writes queue behind each other, so bytes leave
// whole and in order; they are kept until the peer acknowledges them. Received
// bytes wait here until read, and only reading grants the peer more credit.
class QuicStream {
public:
    QuicStream(QuicConnection* connection, int64_t id);

    int64_t id() const { return id_; }

    // Queues the bytes behind earlier writes; false when the stream can no
    // longer send or too much already waits for a slow peer.
    bool write(const QByteArray& bytes);
    // The next bytes, at most `max`; none at the end of the stream. Throws
    // QuicError when the stream was reset or its connection ended.
    QCoro::Task<std::optional<QByteArray>> read(qsizetype max);

    // Completes once every queued byte is acknowledged (true) or the stream
    // can no longer deliver them (false).
    QCoro::Task<bool> drained();

    // Queued bytes the transport may hold for one stream.
    static constexpr uint64_t kMaxQueued = 1 << 20;

    // --- transport side, called by the connection ---------------------------------
    void _received(const uint8_t* data, size_t size, bool fin);
    void _acked(uint64_t offset, uint64_t size);
    // Fills at most `max` vectors with the bytes not yet handed to the transport.
    size_t _unsent(ngtcp2_vec* vecs, size_t max) const;
    void _sent(size_t size);
    bool _hasUnsent() const { return sendOpen_ && sent_ < queuedEnd_; }
    void _stopSending() { sendOpen_ = false; }
    // The stream cannot go on: reads fail with `error` once the buffer is read.
    void _end(const std::string& error);
    // The connection is closing behind its last bytes: reads end with `error`
    // once the buffer is read, while bytes already queued still go.
    void _endReading(const std::string& error);
    bool blocked = false;

private:
    QuicConnection* connection_;
    int64_t id_;
    std::deque<QByteArray> chunks_;
    uint64_t chunksBase_ = 0; // stream offset of the first kept chunk
    uint64_t sent_ = 0;       // stream offset of the first byte not yet handed over
    uint64_t queuedEnd_ = 0;  // stream offset after the last queued byte
    bool sendOpen_ = true;
    QByteArray received_;
    bool fin_ = false;
    std::optional<std::string> error_;
    WakeList readers_;
    WakeList drainWaiters_;
};
