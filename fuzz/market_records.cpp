#include "market/market_records.h"
#include "fuzz_input.h"
#include "model/records.h"

// The shared market's readers on any JSON value, as the service's answers may
// hold: a record read writes JSON that reads back as the same record.
namespace {

template <typename R> void roundTrip(const Json& value) {
    const std::optional<R> record = R::fromJson(value);
    if (!record)
        return;
    const Json written = record->toJson();
    const std::optional<R> again = R::fromJson(written);
    fuzz::require(again.has_value());
    fuzz::require(again->toJson() == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<Json> value = parseJson(fuzz::text(data, size));
    if (!value)
        return 0;
    roundTrip<MarketShop>(*value);
    roundTrip<MarketItem>(*value);
    roundTrip<MarketVehicle>(*value);
    roundTrip<MarketSale>(*value);
    roundTrip<OrderLine>(*value);
    roundTrip<MarketOrder>(*value);
    roundTrip<ListingRef>(*value);
    return 0;
}
