#include "rides/price_line.h"
#include "fuzz_input.h"

// A bargaining line of any text; one that reads writes a line that reads the same,
// except an asked or allowed amount under half a cent: it prints as 0.00, which
// only "end" takes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto line = PriceLine::parse(fuzz::text(data, size));
    if (!line)
        return 0;
    const QString written = line->encode();
    const auto again = PriceLine::parse(written);
    if (!again) {
        fuzz::require(line->kind != QLatin1String("end") &&
                      written.section(QLatin1Char(' '), 1, 1) == QLatin1String("0.00"));
        return 0;
    }
    fuzz::require(again->kind == line->kind && again->encode() == written);
    return 0;
}
