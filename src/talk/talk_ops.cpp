/*
 * MivoState's chat operations over its single message list. Chain lines carry a seq and a proof,
 * local lines carry neither, and a room's chain is its proof-bearing messages in list order.
 * Writing takes the tip from talkIndex, and accepting a relay line checks the line against that
 * tip. Editing or removing a message resets the index. Each change that stores or removes
 * something ends with notifyListeners.
 */
#include "model/iso_time.h"
#include "model/state.h"
#include "rides/reply_time.h"
#include "talk/chat_line.h"
#include "talk/talk.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The line's timestamp text goes to stamp, while at holds the QDateTime the caller chooses.
ChatMessage messageFrom(const TalkLine& line, const QString& id, bool asBusiness,
                        const QDateTime& at) {
    ChatMessage m;
    m.id = id;
    m.placeId = line.room;
    m.text = line.text;
    m.asBusiness = asBusiness;
    m.at = at;
    m.kind = line.kind;
    m.name = line.name;
    m.who = line.who;
    m.seq = line.seq;
    m.prev = line.prev;
    m.proof = line.proof;
    m.stamp = line.at;
    return m;
}

} // namespace

QString MivoState::who() const {
    const QString id =
        session && !session->id.isEmpty() ? session->id : QStringLiteral("guest:") + guestId;
    return talkWho(id);
}

std::vector<ChatMessage> MivoState::thread(const QString& room) const {
    std::vector<ChatMessage> out;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(out),
                 [&](const ChatMessage& m) { return m.placeId == room; });
    return out;
}

std::vector<TalkLine> MivoState::_chain(const QString& room) const {
    std::vector<TalkLine> lines;
    for (const ChatMessage& m : messages) {
        // Lines without a proof are left out of the chain.
        if (m.placeId != room || m.proof.isEmpty())
            continue;
        lines.push_back(chatLine(m));
    }
    return lines;
}

bool MivoState::talkOk(const QString& room) const {
    return talkChecks(_chain(room));
}

std::optional<ChatMessage> MivoState::_pendingCustomer(const QString& room) const {
    const auto last = std::find_if(messages.rbegin(), messages.rend(),
                                   [&](const ChatMessage& m) { return m.placeId == room; });
    // Only the room's latest message counts: if the business spoke last, no customer message is
    // pending.
    if (last == messages.rend() || last->asBusiness)
        return std::nullopt;
    return *last;
}

void MivoState::sendMessage(bool asBusiness, const QString& kind, const QString& name,
                            const QString& room, const QString& text, const QString& who) {
    // Blank text writes nothing; text that becomes empty only after clipping is caught after
    // talkAppend.
    if (text.trimmed().isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();

    // A business text reply to a customer's last message adds a reply-delay sample for the room,
    // counted by inHoursDelay from the room's hours. The seconds are capped at the int maximum to
    // fit the sample list.
    if (kind == QLatin1String("text") && asBusiness)
        if (const auto pending = _pendingCustomer(room)) {
            const auto [open, close] = hoursFor(room);
            if (const auto seconds = inHoursDelay(pending->at, int(close), int(open), now)) {
                std::vector<int> samples;
                if (const auto* held = replySamples.find(room))
                    samples = *held;
                samples.push_back(
                    int(std::min<std::int64_t>(*seconds, std::numeric_limits<int>::max())));
                replySamples.set(room, std::move(samples));
            }
        }

    const TalkLine line =
        talkAppend(now, kind, name, talkIndex.room(messages, room).tip, room, text, who);
    if (line.text.isEmpty())
        return;
    // The id is "m_" plus the new list length, so the fifth message stored is "m_5".
    messages.push_back(messageFrom(line, QLatin1String("m_") + QString::number(messages.size() + 1),
                                   asBusiness, now));
    notifyListeners();
}

void MivoState::appendTalk(const TalkLine& line) {
    // A line is dropped silently when its proof fails, when its seq is already in the room's
    // chain, or when it does not extend the tip exactly.
    if (!line.checksOut())
        return;
    const TalkIndex::Room& chain = talkIndex.room(messages, line.room);
    if (chain.seqs.contains(line.seq))
        return;
    if (line.prev != chain.tip.lastProof || line.seq != chain.tip.length + 1)
        return;
    const auto parsed = parseIso(line.at);
    // An unreadable "at" falls back to the time of arrival.
    const QDateTime at = parsed ? parsed->toLocalTime() : QDateTime::currentDateTime();
    messages.push_back(
        messageFrom(line, QLatin1String("m_") + QString::number(messages.size() + 1), false, at));
    notifyListeners();
}

void MivoState::messageEdited(std::size_t at) {
    if (at >= messages.size())
        return;
    // The edit may touch a message the index has already taken, so the index starts over.
    talkIndex.reset();
    emit messageChangedAt(at);
    notifyListeners();
}

void MivoState::keepLocalLine(ChatMessage line) {
    // Held to the limits the chain's own lines keep.
    line.text = talk::_clip(line.text.simplified(), 280, QString());
    if (line.text.isEmpty())
        return;
    line.kind = talk::_kindOk(line.kind) ? line.kind : QStringLiteral("text");
    line.name = talk::_clip(line.name, 24, QStringLiteral("Guest"));
    line.who = talk::_clip(line.who, 16, QString());
    // Seq 0 and an empty prev and proof keep a kept line out of every chain and out of the index;
    // stamp is filled in as for a chain line.
    line.seq = 0;
    line.prev.clear();
    line.proof.clear();
    line.stamp = talkStamp(line.at);
    messages.push_back(std::move(line));
    notifyListeners();
}

bool MivoState::settleLocalLine(const QString& room, const QString& id) {
    if (id.isEmpty())
        return false;
    const auto it = std::find_if(messages.begin(), messages.end(), [&](const ChatMessage& m) {
        // Only a proofless line with this id in this room matches, so a chain line with the same
        // id is untouched.
        return m.placeId == room && m.proof.isEmpty() && m.id == id;
    });
    if (it == messages.end())
        return false;
    messages.erase(it);
    // Erasing shifts positions the index has counted, so it is rebuilt on its next look.
    talkIndex.reset();
    notifyListeners();
    return true;
}

std::vector<ChatMessage> MivoState::pendingLines(const QString& room) const {
    std::vector<ChatMessage> out;
    // Pending lines are those kept while a relay was expected; _goLive sends them once it is live.
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(out),
                 [&](const ChatMessage& m) { return m.placeId == room && m.pending; });
    return out;
}
