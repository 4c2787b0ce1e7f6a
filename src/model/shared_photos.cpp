#include "model/shared_photos.h"

#include <QHash>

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

std::vector<ShopItem> readItems(const Json& array) {
    std::vector<ShopItem> items;
    QHash<QString, QByteArray> photos;
    for (const Json& element : array) {
        auto item = ShopItem::fromJson(element);
        if (!item)
            continue;
        if (item->photo.isEmpty()) {
            if (const QString of = ShopItem::photoOfIn(element); !of.isEmpty())
                item->photo = photos.value(of);
        } else if (!photos.contains(item->id)) {
            photos.insert(item->id, item->photo);
        }
        items.push_back(std::move(*item));
    }
    return items;
}
