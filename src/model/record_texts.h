#pragma once

#include "model/json_text.h"

#include <QString>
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
        appendArray(out, list, {}, [](const R& r, const QString&) { return r.toJson(); });
    }

    // The same, each record written by `write(record, note)` with the note at
    // its place (empty past the end of `notes`); a changed note makes the text
    // again as a changed record does.
    template <typename Write>
    void appendArray(std::string& out, const std::vector<R>& list,
                     const std::vector<QString>& notes, Write write) {
        std::vector<Entry> next;
        next.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const QString note = i < notes.size() ? notes[i] : QString();
            if (i < kept_.size() && kept_[i].record == list[i] && kept_[i].note == note)
                next.push_back(std::move(kept_[i]));
            else
                next.push_back(Entry{list[i], note, dumpJson(write(list[i], note))});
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
        QString note;
        std::string text;
    };
    std::vector<Entry> kept_;
};
