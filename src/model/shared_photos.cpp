#include "model/shared_photos.h"

std::vector<QString> samePhotoRefs(const std::vector<ShopItem>& items) {
    std::vector<QString> refs(items.size());
    // By the address of the bytes: only photos that truly share their data
    // count as one, so nothing is ever hashed or compared byte by byte.
    QHash<const char*, QString> holders;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ShopItem& item = items[i];
        if (item.photo.isEmpty() || item.id.isEmpty())
            continue;
        const auto it = holders.constFind(item.photo.constData());
        if (it != holders.constEnd())
            refs[i] = it.value();
        else
            holders.insert(item.photo.constData(), item.id);
    }
    return refs;
}

void SharedPhotoLinks::link(ShopItem& item, const QString& photoOf) {
    if (item.photo.isEmpty()) {
        if (!photoOf.isEmpty())
            item.photo = photos_.value(photoOf);
    } else if (!photos_.contains(item.id)) {
        photos_.insert(item.id, item.photo);
    }
}

std::vector<ShopItem> readItems(const Json& array) {
    std::vector<ShopItem> items;
    SharedPhotoLinks links;
    for (const Json& element : array) {
        auto item = ShopItem::fromJson(element);
        if (!item)
            continue;
        links.link(*item, ShopItem::photoOfIn(element));
        items.push_back(std::move(*item));
    }
    return items;
}
