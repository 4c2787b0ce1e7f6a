#pragma once

#include "service/service_fixture.h"

#include "market/market_ids.h"
#include "market/market_link.h"
#include "model/json_read.h"
#include "model/state.h"

#include <QBuffer>
#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>

// A picture of `width` by `height` pixels in `format` ("JPEG", "PNG").
inline QByteArray pictureBytes(int width, int height, QColor colour, const char* format = "JPEG") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, format);
    return bytes;
}

inline QString textAt(const Json& json, const char* key) {
    return jread::textOr(json, key, QString());
}

// A signed-in account of the service, as the store keeps it.
inline Session sessionOf(const Json& signedIn, const QString& name) {
    return Session{textAt(signedIn, "id"), QStringLiteral("key"), name, textAt(signedIn, "handle"),
                   textAt(signedIn, "token")};
}

// One app core: a store on its own preferences file, ready, with its market
// link, talking to the service at `baseUrl`; its waits are shortened.
struct MarketInstall {
    QTemporaryDir dir;
    std::unique_ptr<MivoState> state;
    std::unique_ptr<MarketLink> link;

    explicit MarketInstall(const QString& baseUrl) {
        state = std::make_unique<MivoState>(
            PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("p.ini"))));
        state->api = AuthApi(baseUrl);
        state->api.timeLimit = std::chrono::milliseconds(5000);
        state->ready = true;
        state->supplyPauseMs = 0;
        link = std::make_unique<MarketLink>(*state);
        link->publisher().retryEvery = std::chrono::milliseconds(50);
        link->publisher().mostRetry = std::chrono::milliseconds(200);
        link->orders().pollEvery = std::chrono::milliseconds(50);
    }
    void signIn(const Json& signedIn, const QString& name) {
        state->session = sessionOf(signedIn, name);
        state->notifyListeners();
    }
    // Opens a business with valid seller details and waits for it.
    const BusinessListing& open(const QString& name) {
        QCoro::waitFor(state->openBusiness(QStringLiteral("clothes"), name, QString(),
                                           QStringLiteral("123456789"), QStringLiteral("Sok"),
                                           QStringLiteral("012 345 678")));
        return state->businesses.back();
    }
    // Waits until everything is on the market (or the time is up).
    bool published(int ms = 30000) {
        return QTest::qWaitFor(
            [&] { return link->publisher().settled() && !link->publisher().busy(); }, ms);
    }
};
