#pragma once

#include "model/state.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A store on its own preferences file, counting its notifications.
class MarketStore : public ::testing::Test {
protected:
    MarketStore() {
        QObject::connect(&state, &MivoState::changed, [this] { ++notified; });
    }

    QTemporaryDir dir;
    MivoState state{
        PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("p.ini")))};
    int notified = 0;
};
