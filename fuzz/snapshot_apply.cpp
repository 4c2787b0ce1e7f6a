#include "fuzz_input.h"
#include "model/snapshot_encoder.h"
#include "model/state.h"

// Any text as the stored snapshot: restore's reading steps never fail, and a
// store restored from it saves a text that restores to a store saving the very
// same text, so whatever restore accepts survives the next start unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MivoState first;
    first.applySnapshotText(fuzz::text(data, size));
    const std::string saved = SnapshotEncoder().encode(first.view());
    fuzz::require(saved == dumpJson(first.toJson()));

    MivoState second;
    second.applySnapshotText(toQ(saved));
    fuzz::require(SnapshotEncoder().encode(second.view()) == saved);
    return 0;
}
