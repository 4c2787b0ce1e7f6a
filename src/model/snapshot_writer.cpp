/*
 * A worker thread, started in the constructor, takes the newest view left in pending_ under
 * mutex_, encodes it, and writes it to the vault with the lock released. write replaces any view
 * still waiting, and flush waits on idle_ until nothing is pending or being written.
 */
#include "model/snapshot_writer.h"

SnapshotWriter::SnapshotWriter(PrefsVault vault)
    : vault_(std::move(vault))
    , thread_([this] { run(); }) {}

SnapshotWriter::~SnapshotWriter() {
    // Flushes first so the last view handed over is written. Once stopping_ is set, run returns
    // when nothing is pending.
    flush();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SnapshotWriter::write(SnapshotView view) {
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(view);
    }
    wake_.notify_one();
}

void SnapshotWriter::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !busy_; });
}

void SnapshotWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_)
            return;
        const SnapshotView view = std::move(*pending_);
        pending_.reset();
        // busy_ is set before unlocking, so flush cannot see the writer as idle between taking the
        // view and finishing its write.
        busy_ = true;
        lock.unlock();
        try {
            vault_.write(toQ(encoder_.encode(view)));
        } catch (...) {
            // A failed save is dropped; the next change schedules another.
        }
        lock.lock();
        busy_ = false;
        if (!pending_)
            idle_.notify_all();
    }
}
