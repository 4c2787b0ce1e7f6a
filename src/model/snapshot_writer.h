#pragma once

#include "app/prefs_vault.h"
#include "model/json_text.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Writes snapshots on a thread of its own, so that encoding and writing a large
// store never holds up the window. Only the newest snapshot waiting is written;
// writes happen one at a time, in order.
class SnapshotWriter {
public:
    explicit SnapshotWriter(PrefsVault vault);
    ~SnapshotWriter();
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    void write(Json snapshot);
    // Blocks until every snapshot handed over so far is on disk.
    void flush();

private:
    void run();

    PrefsVault vault_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Json> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
