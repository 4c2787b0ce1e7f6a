/*
 * Sets the booking and note on the shared state and notifies listeners; it also makes order ids
 * and free ids.
 */
#include "model/free_ids.h"
#include "model/state.h"

#include <sodium.h>

void MivoState::setBooking(const std::optional<Booking>& b) {
    // A new booking drops the held quantities and the partner, and the tip too unless takesTip
    // allows it.
    qty.clear();
    booking = b;
    partner.reset();
    if (!takesTip(b))
        tipUsd = 0;
    notifyListeners();
}

void MivoState::setNote(const QString& text) {
    note = text;
    notifyListeners();
}

QString MivoState::newOrderId(const QDateTime& now) {
    static const bool sodiumReady = sodium_init() >= 0;
    Q_UNUSED(sodiumReady);
    quint32 random = 0;
    randombytes_buf(&random, sizeof random);
    // "MIVO", then the UTC time as MMddHHmmss, then eight zero-padded hex digits of a random
    // number, all in upper case.
    return (QStringLiteral("MIVO") + now.toUTC().toString(QStringLiteral("MMddHHmmss")) +
            QStringLiteral("%1").arg(random, 8, 16, QLatin1Char('0')))
        .toUpper();
}

QString MivoState::_freeId(const QString& prefix, const QStringList& ids) {
    return FreeIds(prefix, ids).take();
}
