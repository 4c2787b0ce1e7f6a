#include "cli/install_seed.h"

#include "model/json_read.h"
#include "model/state.h"

// The state is saved back only when the snapshot is absent, unparsable or has an empty keySeed, so
// a key first made here persists and later runs get the same seed.
QByteArray installSeed() {
    MivoState state;
    const auto text = state.vault.read();
    state.applySnapshotText(text);
    const DeviceKey key = state._deviceKey();
    const auto snapshot = text ? parseJson(*text) : std::nullopt;
    if (!snapshot || jread::textOr(*snapshot, "keySeed", QString()).isEmpty())
        state.save();
    return key.seed;
}
