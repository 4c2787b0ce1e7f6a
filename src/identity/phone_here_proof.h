#pragma once

#include "identity/device_key.h"
#include "model/json_text.h"

#include <QString>

// An announcement of where a phone endpoint can be reached, proven by the
// endpoint's own device key: it signs the endpoint, the address, the account
// that announces it and the time, so that no one else can claim the number
// and an old announcement cannot be played again.
QByteArray phoneHereMessage(const QString& endpoint, const QString& addr, const QString& accountId,
                            qint64 at);

// {"endpoint", "addr", "at", "sig"}: the announcement as the service takes it.
Json phoneHereBody(const DeviceKey& key, const QString& addr, const QString& accountId, qint64 at);
