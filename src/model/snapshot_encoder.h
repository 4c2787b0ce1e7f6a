#pragma once

#include "model/record_texts.h"
#include "model/snapshot_view.h"

#include <string>

// The snapshot as a JSON tree: the 30 keys in their fixed order.
Json snapshotJson(const SnapshotView& view);

// Writes a snapshot view as the store's compact JSON text: the 30 keys in their
// fixed order, byte for byte what dumping snapshotJson() gives. Items and
// messages keep their encoded text between saves.
class SnapshotEncoder {
public:
    std::string encode(const SnapshotView& view);

private:
    RecordTexts<ShopItem> items_;
    RecordTexts<ChatMessage> messages_;
};
