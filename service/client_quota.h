#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// How often each client address did something costly inside a sliding window.
class ClientQuota {
public:
    ClientQuota(int perWindow, qint64 windowSeconds);

    // Counts the attempt when the client is under its quota.
    bool take(const QString& client, const QDateTime& now);

private:
    int perWindow_;
    qint64 windowSeconds_;
    QHash<QString, QList<QDateTime>> taken_;
};
