/*
 * Keeps the talk list's rows in step with the state's message store. take scans the store from
 * scanned_ onward, copies each message of this room into taken_, extends the chain check, and adds
 * a Row for each message whose sender the room admits. follow appends those rows, or resets and
 * takes everything again when drawKey, stale_ or storeStillHolds shows the rows no longer match.
 * edited handles in-place edits by updating the kept copy and redrawing one row, or by marking the
 * model stale. Rows refer to taken_ by index, and their bubbles are built lazily.
 */
#include "talk/ui/talk_message_model.h"

#include "model/state.h"
#include "talk/chat_line.h"
#include "talk/talk_room.h"
#include "talk/talk_words.h"

#include <algorithm>

namespace {

// Everything a card or the chain check reads; the time is shown nowhere.
bool sameWords(const ChatMessage& a, const ChatMessage& b) {
    // Decides whether the store still holds, at the same index, the last message taken.
    return a.id == b.id && a.placeId == b.placeId && a.text == b.text &&
           a.asBusiness == b.asBusiness && a.kind == b.kind && a.name == b.name && a.who == b.who &&
           a.seq == b.seq && a.prev == b.prev && a.proof == b.proof && a.stamp == b.stamp &&
           a.pending == b.pending;
}

bool isCall(const ChatMessage& m) {
    return m.kind == QLatin1String("voice") || m.kind == QLatin1String("video");
}

} // namespace

TalkMessageModel::TalkMessageModel(const MivoState& state, const TalkRoom& room, QObject* parent)
    : QAbstractListModel(parent)
    , state_(state)
    , room_(room) {
    // Edits reach edited() straight away; new messages only appear on the next follow().
    connect(&state, &MivoState::messageChangedAt, this, &TalkMessageModel::edited);
}

// Collects everything a bubble depends on besides the messages themselves: the locale, the user's
// own tag, the display name, and each near person's tag, distance and name. Any change here makes
// follow() reset, because every cached bubble could then read differently.
QString TalkMessageModel::drawKey() const {
    QString key = state_.locale + QLatin1Char('\n') + state_.who() + QLatin1Char('\n');
    if (state_.session)
        key += state_.session->displayName;
    for (const ChatNear& person : room_.nearPeople())
        key += QStringLiteral("\n%1 %2 %3").arg(person.who).arg(person.km).arg(person.name);
    return key;
}

// True when nothing has been scanned yet. Otherwise the store must be at least as long as what was
// scanned, and its message at scanned_ - 1 must still equal the last one taken. A store cleared
// after 5 were scanned fails on length; one refilled to 5 fails if its fifth message differs.
bool TalkMessageModel::storeStillHolds() const {
    const std::vector<ChatMessage>& messages = state_.messages;
    return scanned_ <= messages.size() &&
           (!lastScanned_ || sameWords(*lastScanned_, messages[scanned_ - 1]));
}

void TalkMessageModel::edited(std::size_t at) {
    // An edit past the scanned part is picked up fresh by the next take(). Once a reset is due,
    // in-place work is pointless.
    if (stale_ || at >= scanned_ || at >= state_.messages.size())
        return;
    const ChatMessage& now = state_.messages[at];
    // taken_ is ordered by store index, so a binary search finds the kept copy.
    const auto held = std::lower_bound(taken_.begin(), taken_.end(), at,
                                       [](const Taken& t, std::size_t a) { return t.at < a; });
    if (held == taken_.end() || held->at != at) {
        // An edit to a message the model passed over matters only if it now belongs to this room.
        // In that case the next follow() starts over.
        stale_ = now.placeId == room_.room();
        return;
    }
    const ChatMessage& was = held->message;
    // Each of these changes moves the message into or out of the rows (whether the sender is
    // admitted), the chain (whether a proof is present) or the call tracking (whether it is a
    // call). Only a reset handles them correctly.
    if (now.placeId != was.placeId || now.proof.isEmpty() != was.proof.isEmpty() ||
        room_._admits(now.who) != room_._admits(was.who) || isCall(now) != isCall(was)) {
        stale_ = true;
        return;
    }
    held->message = now;
    // Keeps storeStillHolds from mistaking this edit for a rewrite of the store.
    if (at + 1 == scanned_)
        lastScanned_ = now;
    if (!now.proof.isEmpty()) {
        // Edits are rare: the chain is checked again from its start.
        chainLength_ = 0;
        chainTip_.clear();
        chainWhole_ = true;
        for (const Taken& t : taken_)
            extendChain(t.message);
    }
    const std::size_t takenIndex = std::size_t(held - taken_.begin());
    // rows_ is ordered by taken index, so the message's row, if it is shown at all, is found by
    // binary search.
    const auto row =
        std::lower_bound(rows_.begin(), rows_.end(), takenIndex,
                         [](const Row& r, std::size_t taken) { return r.taken < taken; });
    if (row == rows_.end() || row->taken != takenIndex)
        return;
    // Dropping the cached text makes data() rebuild it from the edited message.
    row->bubble.reset();
    const QModelIndex changed = index(int(row - rows_.begin()));
    emit dataChanged(changed, changed);
}

void TalkMessageModel::follow() {
    const QString key = drawKey();
    // Resets when the drawing words changed, when an edit marked the model stale, or when the
    // store no longer holds what was scanned. start() then clears everything, so take() reads the
    // whole store again.
    if (key != key_ || stale_ || !storeStillHolds()) {
        beginResetModel();
        key_ = key;
        start();
        rows_ = take();
        endResetModel();
        return;
    }
    // Only messages past scanned_ are read. An empty batch emits nothing.
    std::vector<Row> added = take();
    if (added.empty())
        return;
    const int first = int(rows_.size());
    beginInsertRows(QModelIndex(), first, first + int(added.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
    endInsertRows();
}

// Clears every piece of scan state, so the next take() starts from the store's first message with
// an empty, whole chain.
void TalkMessageModel::start() {
    taken_.clear();
    rows_.clear();
    scanned_ = 0;
    lastScanned_.reset();
    chainLength_ = 0;
    chainTip_.clear();
    chainWhole_ = true;
    lastCallRow_.reset();
    stale_ = false;
}

// Messages without a proof stay outside the chain. Once one link fails, the chain stays broken
// until start() or an edit checks it again.
void TalkMessageModel::extendChain(const ChatMessage& m) {
    if (m.proof.isEmpty() || !chainWhole_)
        return;
    // Each proven line must carry the next seq counting from 1, name the previous proof as prev
    // (empty for the first), and pass checksOut(). For example, after two good lines the third
    // must have seq 3 and the second line's proof as prev.
    chainWhole_ = m.seq == chainLength_ + 1 && m.prev == chainTip_ && chatLine(m).checksOut();
    chainLength_ += 1;
    chainTip_ = m.proof;
}

std::vector<TalkMessageModel::Row> TalkMessageModel::take() {
    const std::vector<ChatMessage>& messages = state_.messages;
    std::vector<Row> added;
    for (; scanned_ < messages.size(); ++scanned_) {
        const ChatMessage& m = messages[scanned_];
        // Messages of other rooms are skipped, but scanned_ still moves past them.
        if (m.placeId != room_.room())
            continue;
        // Every message of the room is kept, admitted or not, so that edits and the chain check
        // can find it.
        taken_.push_back(Taken{scanned_, m});
        extendChain(m);
        if (room_._admits(m.who)) {
            // The call's row index as it will be once these rows are appended.
            if (isCall(m))
                lastCallRow_ = rows_.size() + added.size();
            added.push_back(Row{taken_.size() - 1, std::nullopt});
        }
    }
    // Remembered so the next follow() can tell whether the store was rewritten underneath it.
    if (scanned_ > 0)
        lastScanned_ = messages[scanned_ - 1];
    return added;
}

const ChatMessage* TalkMessageModel::lastCall() const {
    return lastCallRow_ ? &message(int(*lastCallRow_)) : nullptr;
}

const ChatMessage& TalkMessageModel::message(int row) const {
    return taken_[rows_[std::size_t(row)].taken].message;
}

int TalkMessageModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TalkMessageModel::data(const QModelIndex& index, int role) const {
    // Invalid indexes and rows past the end give an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rows_[std::size_t(index.row())];
    const ChatMessage& m = taken_[row.taken].message;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The bubble text is built on the first request and kept in the row until an edit or a
        // reset.
        if (!row.bubble)
            row.bubble = talk::_bubble(state_, room_.room(), room_.nearPeople(), m);
        return *row.bubble;
    case MineRole:
        // Whether the line is the user's own is worked out on each call and not cached.
        return talk::_mine(state_, m);
    default:
        return {};
    }
}

QHash<int, QByteArray> TalkMessageModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(MineRole, "mine");
    return names;
}
