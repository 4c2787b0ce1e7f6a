/*
 * Remembers the prefix of a room's chain already found whole. Each call first cuts the memo back
 * to the prefix shared with the given lines, and then hashes only the lines beyond it.
 */
#include "talk/talk_check_memo.h"

#include <algorithm>

bool TalkCheckMemo::checks(const std::vector<TalkLine>& lines) {
    const auto kept = std::mismatch(whole_.begin(), whole_.end(), lines.begin(), lines.end());
    whole_.erase(kept.first, whole_.end());
    for (std::size_t i = whole_.size(); i < lines.size(); ++i) {
        const TalkLine& line = lines[i];
        const QString expectedPrev = whole_.empty() ? QString() : whole_.back().proof;
        if (line.seq != std::int64_t(i + 1) || line.prev != expectedPrev || !line.checksOut())
            return false;
        whole_.push_back(line);
    }
    return true;
}
