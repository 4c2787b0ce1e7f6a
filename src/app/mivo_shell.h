#pragma once

#include "app/phone_port.h"
#include "app/prefs_vault.h"
#include "market/market_link.h"
#include "model/state.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

// The app shell: owns the store and the handset, restores at start, keeps the
// phone line in step with the sign-in state and flushes saves when the app
// loses the foreground or closes.
class MivoShell : public QObject {
    Q_OBJECT

public:
    explicit MivoShell(PrefsVault vault, PhoneFactory phoneFactory = {}, QObject* parent = nullptr);
    ~MivoShell() override;

    // Restore without waiting for it; `ready` follows once it has run.
    void start();

    MivoState& state() { return *state_; }
    // The shared market: this user's listings going up and their orders.
    MarketLink& market() { return *market_; }
    // Created on first use.
    PhonePort& handset();

    void _syncPhone();
    QCoro::Task<> _bootPhone();
    QCoro::Task<> _listPhone(QString endpoint, QString addr);

    // The app became inactive, was paused or detached.
    void onBackground();
    // Closing the shell: stop listening, fence the phone, close it, dispose the store.
    void close();

    bool phoneOn = false;
    int phoneGeneration = 0;
    QString lastListed;
    // The service forgets a directory entry a day after it was told; while the
    // phone is on, the entry is told again this often (tests shorten it).
    std::chrono::milliseconds relistEvery{std::chrono::hours(6)};
    // Loads the device key for a phone boot (tests make it slow).
    std::function<QCoro::Task<DeviceKey>()> loadKey;

private:
    std::unique_ptr<MivoState> state_;
    std::unique_ptr<MarketLink> market_;
    PhoneFactory phoneFactory_;
    std::unique_ptr<PhonePort> handset_;
    QMetaObject::Connection syncConnection_;
    bool closed_ = false;
    QTimer relist_;
    QString listedEndpoint_;
    QString listedAddr_;
};
