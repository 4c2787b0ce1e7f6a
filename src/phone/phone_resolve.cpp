/*
 * Turns typed text into addresses to dial, preferring what is known locally over the directory.
 * phoneHit is the contact-matching rule. resolvePhone first tries to parse the text as a card,
 * then searches the contacts, and only awaits the lookup when neither settles the answer.
 */
#include "phone/phone_resolve.h"

bool phoneHit(const PhoneContact& contact, const QString& query) {
    // The endpoint is compared with the trimmed text in its own case, while names are compared in
    // lower case. Example: "al" matches the name "Alice" as a substring, but "a" matches only a
    // name that is exactly "a".
    const QString trimmed = query.trimmed();
    const QString q = trimmed.toLower();
    if (q.isEmpty())
        return false;
    const QString name = contact.name.toLower();
    return contact.endpoint == trimmed || name == q || (q.size() >= 2 && name.contains(q));
}

namespace {
std::vector<PhoneAddress> contactHits(const std::vector<PhoneContact>& contacts,
                                      const QString& key) {
    std::vector<PhoneAddress> hits;
    // Contacts without a known address are skipped, since they cannot be dialed.
    for (const PhoneContact& c : contacts)
        if (!c.addr.isEmpty() && phoneHit(c, key))
            hits.push_back({c.endpoint, c.addr, c.name});
    return hits;
}
} // namespace

QCoro::Task<std::vector<PhoneAddress>> resolvePhone(std::vector<PhoneContact> contacts,
                                                    PhoneLookup lookup, QString query) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        co_return std::vector<PhoneAddress>();
    const std::optional<PhoneAddress> parsed = PhoneAddress::parse(trimmed);
    // A card that carries an address is returned as it stands, with no contact or directory check.
    if (parsed && !parsed->addr.isEmpty())
        co_return std::vector<PhoneAddress>(1, *parsed);
    const QString key = parsed ? parsed->endpoint : trimmed;
    std::vector<PhoneAddress> hits = contactHits(contacts, key);
    // For a parsed bare endpoint only an exact endpoint hit counts; name matches on the id text
    // are ignored, and without one the directory is asked for that endpoint.
    if (parsed) {
        for (const PhoneAddress& hit : hits)
            if (hit.endpoint == key)
                co_return std::vector<PhoneAddress>(1, hit);
        co_return co_await lookup(key);
    }
    // Plain text returns every matching contact, in contact order, and asks the directory only
    // when none matches.
    if (!hits.empty())
        co_return hits;
    co_return co_await lookup(trimmed);
}
