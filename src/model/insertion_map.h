/*
 * Holds the entries in a vector in insertion order and a hash from each key to its vector index.
 * Lookups use the hash, while iteration and equality walk the vector, so the same pairs in a
 * different order compare unequal. Every change keeps each stored index pointing at its entry.
 */
#pragma once

#include <QHash>
#include <QString>
#include <utility>
#include <vector>

// A text-keyed map that iterates in insertion order; replacing a value keeps
// its place. The snapshot writes maps and sets in this order.
template <typename V> class InsertionMap {
public:
    using Entry = std::pair<QString, V>;

    const V* find(const QString& key) const {
        auto it = index_.constFind(key);
        return it == index_.cend() ? nullptr : &entries_[size_t(*it)].second;
    }
    bool contains(const QString& key) const { return index_.contains(key); }

    void set(const QString& key, V value) {
        auto it = index_.constFind(key);
        if (it != index_.cend()) {
            // Replacing a value leaves the entry where it was.
            entries_[size_t(*it)].second = std::move(value);
            return;
        }
        index_.insert(key, qsizetype(entries_.size()));
        entries_.emplace_back(key, std::move(value));
    }

    // Erasing shifts each later entry down one slot, so its index is rewritten; for example,
    // erasing "b" from a, b, c moves c from index 2 to index 1. The cost is linear.
    bool erase(const QString& key) {
        auto it = index_.constFind(key);
        if (it == index_.cend())
            return false;
        const auto at = size_t(*it);
        entries_.erase(entries_.begin() + qsizetype(at));
        index_.remove(key);
        for (size_t i = at; i < entries_.size(); ++i)
            index_[entries_[i].first] = qsizetype(i);
        return true;
    }

    void clear() {
        entries_.clear();
        index_.clear();
    }

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.cbegin(); }
    auto end() const { return entries_.cend(); }
    bool operator==(const InsertionMap& other) const { return entries_ == other.entries_; }

private:
    std::vector<Entry> entries_;
    QHash<QString, qsizetype> index_;
};
