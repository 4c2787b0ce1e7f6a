/*
 * Buffers one QUIC stream between coroutine callers and its connection. write() appends whole
 * chunks and asks for a flush; the connection pulls unsent bytes through _unsent, reports what it
 * took with _sent and frees chunks with _acked. Received bytes collect until read() takes them and
 * passes the count on through _consumed. _end and _endReading finish the stream and wake every
 * waiter.
 */
#include "net/quic_stream.h"

#include "net/quic_connection.h"
#include "net/quic_error.h"

QuicStream::QuicStream(QuicConnection* connection, int64_t id)
    : connection_(connection)
    , id_(id) {}

bool QuicStream::write(const QByteArray& bytes) {
    if (!sendOpen_ || !connection_ || !connection_->isOpen() || error_)
        return false;
    if (bytes.isEmpty())
        return true;
    // The limit counts every byte held until acknowledged, sent or not, and a write that would
    // pass it is refused whole: 900000 held plus 200000 new exceeds 1048576.
    if (queuedEnd_ - chunksBase_ + uint64_t(bytes.size()) > kMaxQueued)
        return false;
    chunks_.push_back(bytes);
    queuedEnd_ += uint64_t(bytes.size());
    connection_->_wantFlush();
    return true;
}

QCoro::Task<std::optional<QByteArray>> QuicStream::read(qsizetype max) {
    while (received_.isEmpty() && !fin_ && !error_)
        co_await readers_.wait();
    // Buffered bytes are handed out before any end or error is reported, so data that arrived
    // before a reset still reaches the reader.
    if (!received_.isEmpty()) {
        const QByteArray part = received_.left(max);
        received_.remove(0, part.size());
        if (connection_)
            connection_->_consumed(id_, uint64_t(part.size()));
        co_return part;
    }
    if (error_)
        throw QuicError(*error_);
    co_return std::nullopt;
}

QCoro::Task<bool> QuicStream::drained() {
    // _end clears connection_, so a stream that ends with chunks still held completes with false.
    while (!chunks_.empty() && connection_)
        co_await drainWaiters_.wait();
    co_return chunks_.empty();
}

void QuicStream::_received(const uint8_t* data, size_t size, bool fin) {
    received_.append(reinterpret_cast<const char*>(data), qsizetype(size));
    fin_ = fin_ || fin;
    readers_.wakeAll();
}

void QuicStream::_acked(uint64_t offset, uint64_t size) {
    const uint64_t ackedTo = offset + size;
    while (!chunks_.empty() && chunksBase_ + uint64_t(chunks_.front().size()) <= ackedTo) {
        chunksBase_ += uint64_t(chunks_.front().size());
        chunks_.pop_front();
    }
    if (chunks_.empty())
        drainWaiters_.wakeAll();
}

size_t QuicStream::_unsent(ngtcp2_vec* vecs, size_t max) const {
    size_t count = 0;
    uint64_t chunkStart = chunksBase_;
    for (const QByteArray& chunk : chunks_) {
        const uint64_t chunkEnd = chunkStart + uint64_t(chunk.size());
        if (chunkEnd > sent_ && count < max) {
            // With chunks of 100 and 50 bytes at base 0 and sent_ at 130, the first chunk is
            // skipped and the second yields its last 20 bytes.
            const uint64_t skip = sent_ > chunkStart ? sent_ - chunkStart : 0;
            vecs[count].base =
                reinterpret_cast<uint8_t*>(const_cast<char*>(chunk.constData())) + skip;
            vecs[count].len = size_t(uint64_t(chunk.size()) - skip);
            ++count;
        }
        chunkStart = chunkEnd;
    }
    return count;
}

void QuicStream::_sent(size_t size) {
    sent_ += size;
}

void QuicStream::_end(const std::string& error) {
    if (!fin_ && !error_)
        error_ = error;
    sendOpen_ = false;
    connection_ = nullptr;
    readers_.wakeAll();
    drainWaiters_.wakeAll();
}

void QuicStream::_endReading(const std::string& error) {
    if (!fin_ && !error_)
        error_ = error;
    readers_.wakeAll();
}
