/*
 * Adds the "key show" and "key sign" commands to mivo-cli. Both load the install's store through
 * installKey, which reads the saved snapshot, applies it, and saves again when the snapshot's
 * keySeed differs from the key now held. keyShow prints the key's public identifiers as one JSON
 * object. keySign prints the signed proof for a challenge and an optional name.
 */
#include "cli/cli_command.h"

#include "model/json_read.h"
#include "model/state.h"

namespace {

// The install's store with its device key, created and saved when the
// snapshot at MIVO_HOME holds none yet.
DeviceKey installKey(MivoState& state) {
    const std::optional<QString> text = state.vault.read();
    // The text is applied even when nothing was read. The key is taken only after this, so it
    // reflects whatever the snapshot held.
    state.applySnapshotText(text);
    const DeviceKey key = state._deviceKey();
    const std::optional<Json> stored = text ? parseJson(*text) : std::nullopt;
    const QString storedSeed =
        stored ? jread::textForm(jread::member(*stored, "keySeed")) : QString();
    // Saving only on a mismatch leaves an unchanged snapshot unwritten.
    if (storedSeed != encodeKey(key.seed))
        state.save();
    return key;
}

int keyShow(const QStringList& args) {
    if (!args.isEmpty()) {
        err(QStringLiteral("usage: mivo-cli key show"));
        return 2;
    }
    MivoState state;
    const DeviceKey key = installKey(state);
    const Json shown{{"endpoint", toStd(key.endpointId())},
                     {"handle", toStd(key.handle())},
                     {"accountId", toStd(keyAccountId(key.publicKey))},
                     {"publicKey", toStd(key.publicKeyEncoded())}};
    out(toQ(dumpJson(shown)));
    return 0;
}

int keySign(const QStringList& args) {
    if (args.isEmpty() || args.size() > 2) {
        err(QStringLiteral("usage: mivo-cli key sign CHALLENGE [NAME]"));
        return 2;
    }
    MivoState state;
    const DeviceKey key = installKey(state);
    // args.value(1) yields an empty string when NAME is not given, and normalizeKeyName receives
    // that.
    out(key.signProof(args.at(0), normalizeKeyName(args.value(1))));
    return 0;
}

// Runs during static initialisation. Because of &&, the second registration happens only if the
// first returns true.
const bool registered =
    registerCommand(
        {{QStringLiteral("key"), QStringLiteral("show")}, QStringLiteral("key show"), keyShow}) &&
    registerCommand({{QStringLiteral("key"), QStringLiteral("sign")},
                     QStringLiteral("key sign CHALLENGE [NAME]"),
                     keySign});

} // namespace
