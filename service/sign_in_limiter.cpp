/*
 * Keeps failed sign-in times in memory under three keys: per address, per account, and per
 * address-and-account pair. Each key is checked against its own limit inside a sliding window.
 * fail records under all three keys, allows prunes and counts, and succeed drops an account's
 * keys.
 */
#include "sign_in_limiter.h"

namespace {
QString addressKey(const QString& address) {
    return QStringLiteral("addr:") + address;
}
QString accountKey(const QString& account) {
    return QStringLiteral("acct:") + account;
}
QString pairKey(const QString& address, const QString& account) {
    // The newline separator keeps an address and an account from running together into some other
    // pair's key.
    return QStringLiteral("pair:") + address + QLatin1Char('\n') + account;
}
} // namespace

int SignInLimiter::_count(const QString& key, const QDateTime& now) {
    auto it = failures_.find(key);
    if (it == failures_.end())
        return 0;
    // Example: with a 900-second window and now at 12:15:00, every failure at or before 12:00:00
    // is dropped. A list left empty is erased so the hash keeps no dead keys.
    const QDateTime oldest = now.addSecs(-windowSeconds);
    it->removeIf([&](const QDateTime& at) { return at <= oldest; });
    if (it->isEmpty()) {
        failures_.erase(it);
        return 0;
    }
    return int(it->size());
}

bool SignInLimiter::allows(const QString& address, const QString& account, const QDateTime& now) {
    return _count(addressKey(address), now) < perAddress &&
           _count(pairKey(address, account), now) < perAccount &&
           _count(accountKey(account), now) < perAccountEverywhere;
}

void SignInLimiter::fail(const QString& address, const QString& account, const QDateTime& now) {
    failures_[addressKey(address)].append(now);
    failures_[accountKey(account)].append(now);
    const QString pair = pairKey(address, account);
    failures_[pair].append(now);
    QList<QString>& keys = accountKeys_[account];
    if (!keys.contains(pair))
        keys.append(pair);
}

void SignInLimiter::succeed(const QString& account) {
    failures_.remove(accountKey(account));
    for (const QString& pair : accountKeys_.take(account))
        failures_.remove(pair);
}
