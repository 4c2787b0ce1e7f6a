#pragma once

#include "model/json_text.h"

#include <string>
#include <vector>

// Each record's JSON text, kept with a copy of the record until the record at
// that place changes, so that a save encodes only what changed since the last
// one (a photo's Base64 above all). The copies share the store's data.
template <typename R> class RecordTexts {
public:
    // Appends the list as a compact JSON array, the same bytes as dumping an
    // array of each record's toJson().
    void appendArray(std::string& out, const std::vector<R>& list) {
        std::vector<Entry> next;
        next.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i < kept_.size() && kept_[i].record == list[i])
                next.push_back(std::move(kept_[i]));
            else
                next.push_back(Entry{list[i], dumpJson(list[i].toJson())});
        }
        kept_ = std::move(next);
        out += '[';
        for (std::size_t i = 0; i < kept_.size(); ++i) {
            if (i)
                out += ',';
            out += kept_[i].text;
        }
        out += ']';
    }

private:
    struct Entry {
        R record;
        std::string text;
    };
    std::vector<Entry> kept_;
};
