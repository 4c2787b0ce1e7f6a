#pragma once

#include "model/json_text.h"

#include <QString>
#include <optional>
#include <vector>

class QScrollArea;
class QWidget;

// Rebuilding a list on screen without losing the user's place in it.

// What a list was last built from: a store change that leaves it alone does
// not rebuild it, so a click in progress or the keyboard focus on one of its
// tiles survives an unrelated change (an incoming chat line). Records compare
// by their JSON form (recordsJson).
template <typename T> class BuiltFrom {
public:
    // True, remembering `now`, when it differs from what the list was built from.
    bool differs(const T& now) {
        if (last_ && *last_ == now)
            return false;
        last_ = now;
        return true;
    }

private:
    std::optional<T> last_;
};

// The records as one JSON array, to compare what a list was built from.
template <typename R> Json recordsJson(const std::vector<R>& records) {
    Json all = Json::array();
    for (const R& r : records)
        all.push_back(r.toJson());
    return all;
}

// Held across a rebuild of the list in `host`: afterwards the tile with the
// focused tile's key has the focus again, and the screen's scroll position
// is where it was.
class KeptPlace {
public:
    explicit KeptPlace(QWidget* host);
    ~KeptPlace();
    KeptPlace(const KeptPlace&) = delete;
    KeptPlace& operator=(const KeptPlace&) = delete;

private:
    QWidget* host_;
    QScrollArea* scroll_ = nullptr;
    int scrolled_ = 0;
    QString focusedKey_;
};
