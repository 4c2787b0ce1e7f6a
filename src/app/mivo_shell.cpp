/*
 * Owns the store, the market link and a handset built on first use. The store's changed signal
 * drives _syncPhone, which boots or closes the phone line as sign-in state changes.
 * phoneGeneration fences boots that finish after the line was turned off or the shell closed. When
 * the handset learns its own address, _listPhone posts it to the service, and a single-shot timer
 * repeats it.
 */
#include "app/mivo_shell.h"

#include "identity/endpoints.h"
#include "identity/phone_here_proof.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <chrono>

MivoShell::MivoShell(PrefsVault vault, PhoneFactory phoneFactory, QObject* parent)
    : QObject(parent)
    , state_(std::make_unique<MivoState>(std::move(vault)))
    , market_(std::make_unique<MarketLink>(*state_))
    , phoneFactory_(std::move(phoneFactory)) {
    syncConnection_ = connect(state_.get(), &MivoState::changed, this, &MivoShell::_syncPhone);
    relist_.setSingleShot(true);
    // Clearing lastListed makes the repeat bypass the duplicate check in _listPhone.
    connect(&relist_, &QTimer::timeout, this, [this] {
        if (!phoneOn || listedEndpoint_.isEmpty())
            return;
        lastListed.clear();
        _listPhone(listedEndpoint_, listedAddr_);
    });
    loadKey = [this]() -> QCoro::Task<DeviceKey> {
        QPointer<MivoShell> self(this);
        // The key load completes on a later turn of the event loop, like any
        // other asynchronous step.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self)
            throw std::runtime_error("shell closed");
        co_return self->state_->_deviceKey();
    };
}

MivoShell::~MivoShell() {
    close();
}

void MivoShell::start() {
    // Queued on the store's own context, so restore runs on a later loop turn and is dropped if
    // the store is gone.
    QTimer::singleShot(0, state_.get(), [s = state_.get()] { s->restore(); });
}

PhonePort& MivoShell::handset() {
    if (!handset_) {
        PhoneHooks hooks{
            [this](const QString& endpoint, const QString& addr) { _listPhone(endpoint, addr); },
            [this](const PhoneContact& c) { state_->rememberPhone(c); },
            [this](const CallRecord& r) { state_->logPhone(r); }};
        handset_ = phoneFactory_ ? phoneFactory_(std::move(hooks)) : std::make_unique<IdlePhone>();
    }
    return *handset_;
}

void MivoShell::_syncPhone() {
    const bool wanted = state_->ready && state_->session.has_value();
    if (wanted == phoneOn)
        return;
    phoneOn = wanted;
    if (wanted) {
        _bootPhone();
    } else {
        // Bumping the generation makes any boot still awaiting its key give up.
        ++phoneGeneration;
        relist_.stop();
        handset().close();
    }
}

QCoro::Task<> MivoShell::_bootPhone() {
    const int generation = ++phoneGeneration;
    QPointer<MivoShell> self(this);
    std::optional<DeviceKey> key;
    try {
        key = co_await loadKey();
    } catch (...) {
        co_return;
    }
    // For example, a boot takes generation 1, sign-out bumps it to 2 while the key loads, so this
    // boot returns without opening the handset.
    if (!self || self->closed_ || self->phoneGeneration != generation || !self->phoneOn)
        co_return;
    self->handset().open(key->endpointId(), key->seed);
}

QCoro::Task<> MivoShell::_listPhone(QString endpoint, QString addr) {
    listedEndpoint_ = endpoint;
    listedAddr_ = addr;
    // The timer restarts even when the address is unchanged, so every report pushes the next
    // repeat back by relistEvery.
    relist_.start(relistEvery);
    const QString key = endpoint + QLatin1Char(' ') + addr;
    if (key == lastListed)
        co_return;
    const auto& session = state_->session;
    if (!session || !session->token || session->token->isEmpty())
        co_return;
    // Set before the await so a second identical report skips. A failure clears it only if no
    // newer address replaced it, so the next report retries.
    lastListed = key;
    QPointer<MivoShell> self(this);
    // GCC 12 miscompiles string literals and braced lists inside coroutine
    // expressions, so both are built before the await.
    const QString path = QString::fromLatin1(Endpoint::phoneHere);
    const QString token = *session->token;
    const QString account = session->id;
    try {
        // The device key proves the number is this install's own.
        const DeviceKey key = co_await loadKey();
        if (!self)
            co_return;
        Json body = phoneHereBody(key, addr, account, QDateTime::currentSecsSinceEpoch());
        co_await self->state_->api.post(path, std::move(body), token);
    } catch (...) {
        if (self && self->lastListed == key)
            self->lastListed.clear();
    }
}

void MivoShell::onBackground() {
    state_->flushSave();
}

void MivoShell::close() {
    if (closed_)
        return;
    closed_ = true;
    // Disconnecting first keeps dispose from re-entering _syncPhone. The destructor also calls
    // close, and the work runs only once.
    disconnect(syncConnection_);
    ++phoneGeneration;
    relist_.stop();
    handset().close();
    state_->dispose();
}
