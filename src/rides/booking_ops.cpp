#include "model/state.h"

#include <QSet>
#include <sodium.h>

void MivoState::setBooking(const std::optional<Booking>& b) {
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
    return (QStringLiteral("MIVO") + now.toUTC().toString(QStringLiteral("MMddHHmmss")) +
            QStringLiteral("%1").arg(random, 8, 16, QLatin1Char('0')))
        .toUpper();
}

QString MivoState::_freeId(const QString& prefix, const QStringList& ids) {
    return FreeIds(prefix, ids).take();
}

MivoState::FreeIds::FreeIds(QString prefix, const QStringList& ids)
    : prefix_(std::move(prefix))
    , taken_(ids.cbegin(), ids.cend()) {}

QString MivoState::FreeIds::take() {
    // Every number below next_ is taken: each was either found taken or given out.
    for (;; ++next_) {
        QString id = prefix_ + QString::number(next_);
        if (!taken_.contains(id)) {
            taken_.insert(id);
            ++next_;
            return id;
        }
    }
}
