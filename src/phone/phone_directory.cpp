/*
 * Turns a directory answer into dialable peers: a query or a care site id is percent-encoded into
 * a request path, the answer's "matches" array is filtered by phoneMatches, and every failure
 * collapses to an empty list.
 */
#include "phone/phone_directory.h"

#include "identity/endpoints.h"
#include "model/json_read.h"
#include "phone/phone_text.h"

#include <QUrl>

std::vector<PhoneAddress> phoneMatches(const Json& value) {
    std::vector<PhoneAddress> found;
    if (!value.is_array())
        return found;
    for (const Json& item : value) {
        if (!item.is_object())
            continue;
        const QString endpoint = jread::textOr(item, "endpoint", QString());
        const QString addr = jread::textOr(item, "addr", QString());
        // Entries missing a field read as empty text and are skipped like invalid ones; nothing is
        // reported.
        if (!jread::isEndpoint(endpoint) || addr.isEmpty() || addr.size() > kPhoneAddrLimit)
            continue;
        found.push_back({endpoint, addr, clipPhoneName(jread::textOr(item, "name", QString()))});
    }
    return found;
}

namespace {
QString findPath(const QString& query) {
    // Encoding keeps the query in one parameter: "a&b" becomes "a%26b".
    return QStringLiteral("/v1/phone/find?q=") +
           QString::fromLatin1(QUrl::toPercentEncoding(query));
}

// Parameters are taken by value so they stay valid across the co_await.
QCoro::Task<std::vector<PhoneAddress>> matchesAt(QString path, QString token, AuthApi api) {
    if (token.isEmpty())
        co_return std::vector<PhoneAddress>();
    try {
        const Json answer = co_await api.get(path, token);
        const Json* matches = jread::member(answer, "matches");
        // An answer without "matches" gives an empty list, as an exception does.
        co_return matches ? phoneMatches(*matches) : std::vector<PhoneAddress>();
    } catch (...) {
        co_return std::vector<PhoneAddress>();
    }
}
} // namespace

QCoro::Task<std::vector<PhoneAddress>> lookupPhones(QString query, QString token, AuthApi api) {
    return matchesAt(findPath(query), std::move(token), std::move(api));
}

QCoro::Task<std::vector<PhoneAddress>> lookupCareCrew(QString siteId, QString token, AuthApi api) {
    return matchesAt(QString::fromLatin1(Endpoint::careCrew) +
                         QString::fromLatin1(QUrl::toPercentEncoding(siteId)),
                     std::move(token), std::move(api));
}
