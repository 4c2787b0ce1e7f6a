/*
 * Makes and checks market ids. fresh() appends 24 lowercase hex digits, drawn from 12 libsodium
 * random bytes, to a prefix; valid() and photo() check only the shape of an id.
 */
#include "market/market_ids.h"

#include <QByteArray>
#include <sodium.h>

namespace {

bool lowerHex(const QString& text) {
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

} // namespace

QString MarketIds::fresh(const char* prefix) {
    // A static, so sodium_init() runs once, before the first random bytes are drawn.
    static const bool sodiumReady = sodium_init() >= 0;
    Q_UNUSED(sodiumReady);
    QByteArray raw(12, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    return QString::fromLatin1(prefix) + QString::fromLatin1(raw.toHex());
}

bool MarketIds::valid(const QString& id, const char* prefix) {
    const QString p = QString::fromLatin1(prefix);
    return id.size() == p.size() + 24 && id.startsWith(p) && lowerHex(id.mid(p.size()));
}

bool MarketIds::photo(const QString& id) {
    return id.size() == 64 && lowerHex(id);
}
