#include "phone/audio_packet.h"
#include "fuzz_input.h"

// Voice datagrams of any bytes; one that unpacks packs to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    const auto packet = unpackAudio(input);
    if (packet)
        fuzz::require(packAudio(packet->seq, packet->frame) == input);
    return 0;
}
