/*
 * Hands out ids made of the prefix and a counter, skipping those already taken; the counter only
 * grows across takes.
 */
#include "model/free_ids.h"

FreeIds::FreeIds(QString prefix, const QStringList& ids)
    : prefix_(std::move(prefix))
    , taken_(ids.cbegin(), ids.cend()) {}

QString FreeIds::take() {
    // With prefix "v" and ids v1 and v2, the first take gives v3 and the next gives v4.
    for (;; ++next_) {
        QString id = prefix_ + QString::number(next_);
        if (!taken_.contains(id)) {
            taken_.insert(id);
            ++next_;
            return id;
        }
    }
}
