#pragma once

#include "app/prefs_vault.h"
#include "model/snapshot_encoder.h"
#include "model/snapshot_view.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Writes snapshots on a thread of its own, so that encoding and writing a large
// store never holds up the window: the UI thread hands over a view and the
// writer builds the text from it. Only the newest view waiting is written;
// writes happen one at a time, in order.
class SnapshotWriter {
public:
    explicit SnapshotWriter(PrefsVault vault);
    ~SnapshotWriter();
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    void write(SnapshotView view);
    // Blocks until every snapshot handed over so far is on disk.
    void flush();

private:
    void run();

    PrefsVault vault_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<SnapshotView> pending_;
    // Used on the writer's thread only.
    SnapshotEncoder encoder_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
