/*
 * Keeps one timestamp per accepted attempt for each client. Every call to take prunes all clients'
 * old timestamps before it counts.
 */
#include "client_quota.h"

ClientQuota::ClientQuota(int perWindow, qint64 windowSeconds)
    : perWindow_(perWindow)
    , windowSeconds_(windowSeconds) {}

bool ClientQuota::take(const QString& client, const QDateTime& now) {
    const QDateTime oldest = now.addSecs(-windowSeconds_);
    // Clients whose attempts all aged out are forgotten.
    taken_.removeIf([&](auto& entry) {
        entry.value().removeIf([&](const QDateTime& at) { return at <= oldest; });
        return entry.value().isEmpty();
    });
    QList<QDateTime>& mine = taken_[client];
    // Refused attempts are not recorded. With perWindow 3, a fourth attempt inside the window
    // fails until the first one ages out.
    if (mine.size() >= perWindow_)
        return false;
    mine.append(now);
    return true;
}
