#pragma once

#include "model/json_text.h"

#include <QByteArray>
#include <optional>

class MivoState;

// Restore's reading steps. A value that is not a JSON object leaves the
// defaults; keys applied before a fault stay applied; then the device key is
// made sure of.
void applySnapshot(MivoState& state, const std::optional<Json>& value);

// The same on the snapshot's UTF-8 text, without building the whole tree: the
// long lists ("items", "messages") are read record by record straight from
// the parser's document, every other key through the tree and
// MivoState::apply, with the same checks. A text the fast parser refuses goes
// to the general one, so exactly the texts it reads, read.
void applySnapshotUtf8(MivoState& state, const QByteArray& utf8);

// Restore's reading steps on the snapshot in the store's vault, with nothing
// notified, saved or fetched. False when the vault holds no snapshot.
bool restoreSnapshot(MivoState& state);
