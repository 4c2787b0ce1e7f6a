#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// Counts failed sign-ins per caller address and per account. Once either has
// reached its limit inside the window, further attempts are refused until the
// oldest failures age out.
class SignInLimiter {
public:
    int perAddress = 20;
    int perAccount = 5;
    qint64 windowSeconds = 15 * 60;

    bool allows(const QString& address, const QString& account, const QDateTime& now);
    void fail(const QString& address, const QString& account, const QDateTime& now);
    // A successful sign-in clears the account's failures (not the address's).
    void succeed(const QString& account);

private:
    int _count(const QString& key, const QDateTime& now);

    QHash<QString, QList<QDateTime>> failures_;
};
