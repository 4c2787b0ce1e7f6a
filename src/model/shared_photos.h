#pragma once

#include "model/records.h"

#include <QString>
#include <vector>

// The items of one pasted sheet share one photo in memory; the snapshot writes
// it once and the others refer to the first item holding it.

// For each item, the id of the first earlier item that holds the very same
// photo bytes in memory, else empty.
std::vector<QString> samePhotoRefs(const std::vector<ShopItem>& items);

// Reads the snapshot's items: an item written with a reference takes the photo
// of the earlier item it names; elements that do not read are skipped.
std::vector<ShopItem> readItems(const Json& array);
