/*
 * Parses the input as JSON once and, when it parses, runs that same value through each of the
 * twelve listed record types, so one input exercises every reader; any failed check aborts through
 * fuzz::require.
 */
#include "fuzz_input.h"
#include "model/records.h"

// Every record reader on any JSON value; a record read writes JSON that reads
// back as the same record.
namespace {

// The check compares the JSON of the first and second writes, not the records, so it passes
// whenever writing is stable after one read, e.g. a reader that drops unknown members still
// passes.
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
    roundTrip<ChatMessage>(*value);
    roundTrip<PhoneContact>(*value);
    roundTrip<CallRecord>(*value);
    roundTrip<PlatformReport>(*value);
    roundTrip<VehicleSale>(*value);
    roundTrip<ListedVehicle>(*value);
    roundTrip<ShopItem>(*value);
    roundTrip<BusinessListing>(*value);
    roundTrip<FareAsk>(*value);
    roundTrip<DriverProfile>(*value);
    roundTrip<Session>(*value);
    roundTrip<Booking>(*value);
    return 0;
}
