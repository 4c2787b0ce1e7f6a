/*
 * Keeps each room's chain length, last proof and seen seqs, built step by step from the store's
 * message list. room() catches up first and returns a shared empty Room when a room has no chain
 * lines.
 */
#include "talk/talk_index.h"

namespace {

// Every field is compared, so even an edit to the text of the last message taken counts as a
// rewrite.
bool sameMessage(const ChatMessage& a, const ChatMessage& b) {
    return a.id == b.id && a.placeId == b.placeId && a.text == b.text &&
           a.asBusiness == b.asBusiness && a.at == b.at && a.kind == b.kind && a.name == b.name &&
           a.who == b.who && a.seq == b.seq && a.prev == b.prev && a.proof == b.proof &&
           a.stamp == b.stamp;
}

} // namespace

const TalkIndex::Room& TalkIndex::room(const std::vector<ChatMessage>& messages,
                                       const QString& name) {
    static const Room empty;
    follow(messages);
    const auto it = rooms_.constFind(name);
    return it == rooms_.cend() ? empty : *it;
}

void TalkIndex::reset() {
    rooms_.clear();
    taken_ = 0;
    lastTaken_.reset();
}

void TalkIndex::follow(const std::vector<ChatMessage>& messages) {
    // A shorter list, or a different message at the last taken place, rebuilds every room from the
    // start.
    if (taken_ > messages.size() || (taken_ > 0 && !sameMessage(*lastTaken_, messages[taken_ - 1])))
        reset();
    const size_t before = taken_;
    for (; taken_ < messages.size(); ++taken_) {
        const ChatMessage& m = messages[taken_];
        // Messages without a proof belong to no chain and are passed over, though they still
        // advance taken_.
        if (m.proof.isEmpty())
            continue;
        Room& r = rooms_[m.placeId];
        r.tip.length += 1;
        r.tip.lastProof = m.proof;
        r.seqs.insert(m.seq);
    }
    // Only the last message taken is kept for the check, and it may be a proofless one.
    if (taken_ != before)
        lastTaken_ = messages[taken_ - 1];
}
