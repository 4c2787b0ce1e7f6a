/*
 * Drives the pay code shown at checkout. start picks an order id once; each rebuild then bumps a
 * generation and schedules a build after delayMs, so only the latest request produces a payload or
 * an error. Each build records the terms it used, which lets stale() report when the cart, rail,
 * total or label has changed since.
 */
#include "pay/pay_code.h"

#include "model/state.h"

#include <QTimer>

PayCode::PayCode(MivoState& store, QObject* parent)
    : QObject(parent)
    , store_(store) {}

void PayCode::start() {
    if (started_)
        return;
    started_ = true;
    orderId_ = MivoState::newOrderId();
    store_.syncRideMatch();
    store_.notifyListeners();
    rebuild();
}

void PayCode::rebuild() {
    // A build scheduled before this one sees a newer generation and returns without touching any
    // state.
    const int g = ++generation_;
    phase_ = Phase::loading;
    errorCode_.reset();
    emit changed();
    QTimer::singleShot(delayMs, this, [this, g] { _build(g); });
}

QString PayCode::_terms() const {
    // The terms string joins has-payable, rail id, the total to cents and the label, for example
    // "1|r1|11.50|Shop".
    return QString::number(store_.hasPayable()) + QLatin1Char('|') + store_.railId +
           QLatin1Char('|') + QString::number(store_.totalUsd(), 'f', 2) + QLatin1Char('|') +
           store_.payableLabel();
}

bool PayCode::stale() const {
    return started_ && phase_ != Phase::loading && builtFor_ != _terms();
}

void PayCode::_build(int g) {
    if (g != generation_)
        return;
    payload_.reset();
    builtFor_ = _terms();
    if (!store_.hasPayable()) {
        phase_ = Phase::ready;
    } else if (store_.rail().kind == RailKind::cash) {
        payload_ = PayPayload{QStringLiteral("CASH")};
        phase_ = Phase::ready;
    } else {
        try {
            payload_ =
                QrFactory::build(store_.city().nameEn, noteText ? noteText() : store_.note,
                                 orderId_, store_.rail(), store_.payableLabel(), store_.totalUsd());
            phase_ = Phase::ready;
        } catch (const QrException& e) {
            errorCode_ = e.code();
            phase_ = Phase::error;
        } catch (...) {
            errorCode_ = QStringLiteral("failed");
            phase_ = Phase::error;
        }
    }
    emit changed();
}
