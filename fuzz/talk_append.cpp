#include "fuzz_input.h"
#include "model/iso_time.h"
#include "model/state.h"
#include "talk/talk.h"

#include <QSet>

// Lines from outside, any JSON array, into a store: each is offered twice as it
// came; one that is refused is sealed as the next line of its room and offered
// twice. A line joins at most once and a sealed line always joins, a line
// without a proof is kept beside the chain, and every room's stored chain stays
// whole and agrees with the store's index.
namespace {

const QDateTime kFallbackTime = QDateTime::fromMSecsSinceEpoch(1767603787045, Qt::UTC);

size_t offer(MivoState& state, const TalkLine& line) {
    const size_t before = state.messages.size();
    state.appendTalk(line);
    return state.messages.size() - before;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<Json> value = parseJson(fuzz::text(data, size));
    if (!value || !value->is_array())
        return 0;
    MivoState state;
    state.applying = true;
    QSet<QString> rooms;
    for (const Json& element : *value) {
        const auto line = TalkLine::fromJson(element);
        if (!line)
            continue;
        rooms.insert(line->room);
        if (offer(state, *line) == 1) {
            fuzz::require(offer(state, *line) == 0);
            continue;
        }

        if (line->proof.isEmpty()) {
            ChatMessage local;
            local.id = QStringLiteral("local-%1").arg(state.messages.size());
            local.placeId = line->room;
            local.text = line->text;
            local.kind = line->kind;
            local.at = kFallbackTime;
            state.keepLocalLine(local);
        }

        const TalkLine sealed =
            talkAppend(parseIso(line->at).value_or(kFallbackTime), line->kind, line->name,
                       state.talkIndex.room(state.messages, line->room).tip, line->room, line->text,
                       line->who);
        if (sealed.text.isEmpty())
            continue;
        fuzz::require(offer(state, sealed) == 1);
        fuzz::require(offer(state, sealed) == 0);
    }
    TalkIndex fresh;
    for (const QString& room : rooms) {
        const std::vector<TalkLine> chain = state._chain(room);
        fuzz::require(talkChecks(chain));
        const TalkTip& tip = state.talkIndex.room(state.messages, room).tip;
        const TalkTip& recount = fresh.room(state.messages, room).tip;
        fuzz::require(tip.length == std::int64_t(chain.size()) && recount.length == tip.length);
        fuzz::require(tip.lastProof == recount.lastProof);
    }
    return 0;
}
