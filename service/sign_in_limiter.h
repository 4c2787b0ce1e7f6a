#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// Counts failed sign-ins per client address and per account as tried by each
// client. Once a client has reached its limit inside the window, or its limit
// on one account, its further attempts are refused until the oldest failures
// age out; other clients, behind the same proxy or not, are not held up. An
// account-wide limit, beyond what one client can reach, stops guessing spread
// over many addresses.
class SignInLimiter {
public:
    int perAddress = 20;
    int perAccount = 5;
    int perAccountEverywhere = 50;
    qint64 windowSeconds = 15 * 60;

    bool allows(const QString& address, const QString& account, const QDateTime& now);
    void fail(const QString& address, const QString& account, const QDateTime& now);
    // A successful sign-in clears the account's failures (not the address's).
    void succeed(const QString& account);

private:
    int _count(const QString& key, const QDateTime& now);

    QHash<QString, QList<QDateTime>> failures_;
    // Per account: the keys of its failures per client, cleared on success.
    QHash<QString, QList<QString>> accountKeys_;
};
