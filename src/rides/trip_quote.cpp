/*
 * Turns a priced trip into JSON and back, and checks that a quote still matches its own fields.
 * fromJson reads each field through two helpers that give none on a missing or wrongly typed
 * member, so a bad document gives none rather than throwing. checksOut looks up the quote's rate
 * card, prices the trip again from the stored fields, then rebuilds the proof body from those
 * fields and compares it with the stored proof.
 */
#include "rides/trip_quote.h"

#include "model/json_read.h"
#include "rides/fare_proof.h"
#include "rides/rate_card.h"

namespace {

// None when the key is absent or holds something other than a JSON string, such as the number 5
// under "kind".
std::optional<QString> textAt(const Json& v, const char* key) {
    const Json* value = jread::member(v, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return toQ(value->get_ref<const std::string&>());
}

std::optional<std::int64_t> integerAt(const Json& v, const char* key) {
    return jread::integer(jread::member(v, key));
}

} // namespace

Json TripQuote::toJson() const {
    return Json{{"card", toStd(card)}, {"kind", toStd(kind)},   {"vehicle", toStd(vehicle)},
                {"meters", meters},    {"minutes", minutes},    {"hours", hours},
                {"cents", cents},      {"proof", toStd(proof)}, {"routed", routed}};
}

// All eight required fields are read first, so any one missing or mistyped key fails the whole
// quote. "routed" is optional and counts only when it is exactly true.
std::optional<TripQuote> TripQuote::fromJson(const Json& v) {
    auto card = textAt(v, "card");
    auto kind = textAt(v, "kind");
    auto vehicle = textAt(v, "vehicle");
    auto meters = integerAt(v, "meters");
    auto minutes = integerAt(v, "minutes");
    auto hours = integerAt(v, "hours");
    auto cents = integerAt(v, "cents");
    auto proof = textAt(v, "proof");
    if (!card || !kind || !vehicle || !meters || !minutes || !hours || !cents || !proof)
        return std::nullopt;
    return TripQuote{*kind,    *vehicle, *meters,
                     *minutes, *hours,   *cents,
                     *proof,   *card,    jread::exactlyTrue(v, "routed")};
}

bool TripQuote::checksOut() const {
    const auto known = RateCard::known(card);
    if (!known)
        return false;
    // The repriced fare must equal cents exactly before the proof is rebuilt at all.
    if (known->fareCents(hours, kind, meters, minutes, vehicle) != cents)
        return false;
    return fareProof(fareBody(card, cents, hours, kind, meters, minutes, vehicle)) == proof;
}
