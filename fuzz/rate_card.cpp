#include "rides/rate_card.h"
#include "fuzz_input.h"

// A rate card from the service, any JSON: one that reads writes a card that
// reads the same, and prices every kind and vehicle it names for long and
// short trips without overflowing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<Json> value = parseJson(fuzz::text(data, size));
    if (!value)
        return 0;
    const auto card = RateCard::fromJson(*value);
    if (!card)
        return 0;
    fuzz::require(RateCard::fromJson(card->toJson()) == card);
    for (const double km : {0.0, 0.4, 12.5, 1e6, 1e300}) {
        for (const std::optional<std::int64_t> route :
             {std::optional<std::int64_t>(), std::optional<std::int64_t>(2'000'000)}) {
            const Leg leg = card->pricedLeg(route, std::nullopt, km);
            for (const auto& [kind, rate] : card->kinds)
                for (const auto& [vehicle, scale] : card->scales) {
                    const std::int64_t fare =
                        card->fareCents(3, kind, leg.meters, leg.minutes, vehicle);
                    card->companyFastTipCents(1, fare, kind, leg.meters, vehicle);
                }
        }
    }
    return 0;
}
