#include "fuzz_input.h"
#include "net/relay_wire.h"

// Binary relay frames and UDP probes of any bytes: a frame that reads carries a
// key and a packet within bounds and writes back to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    if (const auto frame = relay::readFrame(input)) {
        fuzz::require(frame->key.size() == relay::kKeyBytes);
        fuzz::require(!frame->packet.isEmpty() && frame->packet.size() <= relay::kMaxPacket);
        fuzz::require(relay::frame(frame->key, frame->packet) == input);
    }
    if (const auto token = relay::probeToken(input))
        fuzz::require(relay::probe(*token) == input);
    return 0;
}
