#pragma once

#include "model/records.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

// The items of one pasted sheet share one photo in memory; the snapshot writes
// it once and the others refer to the first item holding it.

// For each item, the id of the first earlier item that holds the very same
// photo bytes in memory, else empty.
std::vector<QString> samePhotoRefs(const std::vector<ShopItem>& items);

// Gives the items of a snapshot, read in order, their shared photos back: an
// item written with a reference takes the photo of the earlier item it names.
class SharedPhotoLinks {
public:
    // `photoOf` is the item's written reference, or empty.
    void link(ShopItem& item, const QString& photoOf);

private:
    QHash<QString, QByteArray> photos_;
};

// Reads the snapshot's items from a tree, their photos linked; elements that
// do not read are skipped.
std::vector<ShopItem> readItems(const Json& array);
