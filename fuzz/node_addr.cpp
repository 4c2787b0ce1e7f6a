#include "net/node_addr.h"
#include "fuzz_input.h"

// Node addresses in byte and text form; what decodes encodes to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    if (const auto addr = NodeAddr::decode(input))
        fuzz::require(addr->encode() == input);
    if (const auto addr = NodeAddr::fromText(fuzz::text(data, size)))
        fuzz::require(NodeAddr::fromText(addr->text()) == addr);
    return 0;
}
