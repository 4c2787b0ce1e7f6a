#include "rides/price_line.h"
#include "fuzz_input.h"

// A bargaining line of any text; one that reads writes a line that reads the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto line = PriceLine::parse(fuzz::text(data, size));
    if (!line)
        return 0;
    const auto again = PriceLine::parse(line->encode());
    fuzz::require(again.has_value());
    fuzz::require(again->kind == line->kind && again->encode() == line->encode());
    return 0;
}
