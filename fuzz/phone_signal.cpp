#include "phone/phone_signal.h"
#include "fuzz_input.h"

// Signaling lines from a peer; a signal that reads writes a line that reads the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = fuzz::text(data, size);
    callIdOf(line);
    const auto signal = phoneSignal(QStringLiteral("peer"), line);
    if (!signal)
        return 0;
    const auto again =
        phoneSignal(signal->from, phoneLine(signal->call, signal->op, signal->name, signal->addr));
    fuzz::require(again.has_value());
    fuzz::require(again->op == signal->op && again->call == signal->call &&
                  again->addr == signal->addr);
    return 0;
}
