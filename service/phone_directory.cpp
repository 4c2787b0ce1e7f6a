/*
 * Serves three signed routes over the service database: announcing an endpoint's address, finding
 * announced endpoints, and looking up a care site's crew. An announcement is checked against its
 * own Ed25519 signature and a time window. It is then written as an upsert that replaces only an
 * entry with an earlier signed time, so a replay shows up as zero changed rows. Searches and crew
 * lookups read only entries whose service-side time is within freshSeconds, joined to the owning
 * account for its display name.
 */
#include "phone_directory.h"

#include "identity/device_key.h"
#include "identity/phone_here_proof.h"
#include "model/iso_time.h"
#include "model/json_read.h"
#include "phone/z_base32.h"

#include <sodium.h>

namespace {

Json matchOf(const QString& endpoint, const QString& addr, const QString& name) {
    Json match = Json::object();
    match["endpoint"] = toStd(endpoint);
    match["addr"] = toStd(addr);
    match["name"] = toStd(name);
    return match;
}

Json okAnswer() {
    Json answer = Json::object();
    answer["ok"] = true;
    return answer;
}

} // namespace

PhoneDirectory::PhoneDirectory(ServiceDb& db)
    : db_(db) {}

void PhoneDirectory::install(ServiceRouter& router) {
    router.postSigned("/v1/phone/here", [this](const ServiceCall& c) { return _here(c); });
    router.getSigned("/v1/phone/find", [this](const ServiceCall& c) { return _find(c); });
    router.getSigned("/v1/care/crew", [this](const ServiceCall& c) { return _crew(c); });
}

QHttpServerResponse PhoneDirectory::_here(const ServiceCall& call) {
    const Json* endpointJson = jread::member(call.body, "endpoint");
    const Json* addrJson = jread::member(call.body, "addr");
    if (!endpointJson || !endpointJson->is_string() ||
        !jread::isEndpoint(toQ(endpointJson->get<std::string>())))
        return errorReply("endpoint_invalid", HttpStatus::BadRequest);
    if (!addrJson || !addrJson->is_string() || toQ(addrJson->get<std::string>()).size() > kMaxAddr)
        return errorReply("addr_invalid", HttpStatus::BadRequest);
    const QString endpoint = toQ(endpointJson->get<std::string>());
    const QString addr = toQ(addrJson->get<std::string>());
    const auto at = jread::integer(jread::member(call.body, "at"));
    // A missing or undecodable sig, at or key all end as signature_invalid, with no hint of which
    // one failed.
    const auto signature = decodeKey(jread::textOr(call.body, "sig", QString()));
    // The endpoint id is itself the z-base-32 text of the public key, so the verifying key is the
    // one the endpoint names.
    const auto key = z32Decode(endpoint);
    if (!at || !signature || signature->size() != crypto_sign_BYTES || !key ||
        key->size() != crypto_sign_PUBLICKEYBYTES)
        return errorReply("signature_invalid", HttpStatus::Forbidden);
    // The message is built from the caller's account id as well as the posted endpoint, addr and
    // at.
    const QByteArray message = phoneHereMessage(endpoint, addr, call.accountId, *at);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->constData()),
                                    reinterpret_cast<const unsigned char*>(message.constData()),
                                    quint64(message.size()),
                                    reinterpret_cast<const unsigned char*>(key->constData())) != 0)
        return errorReply("signature_invalid", HttpStatus::Forbidden);
    const qint64 now = utcNow().toSecsSinceEpoch();
    // With kSkewSeconds at 600, an announcement stamped 11 minutes before or after the service
    // clock is refused.
    if (*at < now - kSkewSeconds || *at > now + kSkewSeconds)
        return errorReply("announcement_stale", HttpStatus::Forbidden);
    // The at column gets the service's time, which the freshness checks read, while proven_at gets
    // the signed time, which orders announcements. The conditional update leaves the row alone
    // unless the new signed time is strictly later, so resending the same announcement changes
    // nothing.
    db_.sql()
        .prepare("INSERT INTO phone_here (endpoint, account_id, addr, at, proven_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(endpoint) DO UPDATE SET "
                 "account_id = excluded.account_id, addr = excluded.addr, at = excluded.at, "
                 "proven_at = excluded.proven_at WHERE phone_here.proven_at < excluded.proven_at")
        .bindText(1, endpoint)
        .bindText(2, call.accountId)
        .bindText(3, addr)
        .bindInt(4, now)
        .bindInt(5, *at)
        .run();
    // Zero changes means the row already exists with an equal or later signed time.
    if (db_.sql().changes() == 0)
        return errorReply("announcement_replayed", HttpStatus::Conflict);
    return jsonReply(okAnswer());
}

QHttpServerResponse PhoneDirectory::_find(const ServiceCall& call) {
    const QString query =
        call.request.query().queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    const QString folded = query.toCaseFolded();
    Json matches = Json::array();
    // A blank or all-space query answers with an empty list, not with every entry.
    if (!query.isEmpty()) {
        SqliteStatement st = db_.sql().prepare(
            "SELECT p.endpoint, p.addr, a.display_name, a.handle FROM phone_here p "
            "JOIN accounts a ON a.id = p.account_id WHERE p.at > ?1 ORDER BY p.at DESC, "
            "p.endpoint");
        st.bindInt(1, utcNow().toSecsSinceEpoch() - freshSeconds);
        // Every fresh entry is read newest first and filtered here; the loop stops at kMaxMatches
        // hits or at the last row.
        while (matches.size() < kMaxMatches && st.step()) {
            const QString name = st.text(2);
            // An exact endpoint id or handle matches at any length. A case-folded display-name
            // substring needs a query of at least two characters, so a single character matches no
            // name.
            if (st.text(0) == query || st.text(3) == query ||
                (query.size() >= 2 && name.toCaseFolded().contains(folded)))
                matches.push_back(matchOf(st.text(0), st.text(1), name));
        }
    }
    Json answer = Json::object();
    answer["matches"] = std::move(matches);
    return jsonReply(answer);
}

void PhoneDirectory::setCrew(const QString& siteId, const QString& endpoint) {
    // Deleting the row leaves the site with no crew, and _crew then answers with an empty list.
    if (endpoint.isEmpty()) {
        db_.sql().prepare("DELETE FROM care_crews WHERE site_id = ?1").bindText(1, siteId).run();
        return;
    }
    db_.sql()
        .prepare("INSERT INTO care_crews (site_id, endpoint) VALUES (?1, ?2) "
                 "ON CONFLICT(site_id) DO UPDATE SET endpoint = excluded.endpoint")
        .bindText(1, siteId)
        .bindText(2, endpoint)
        .run();
}

QHttpServerResponse PhoneDirectory::_crew(const ServiceCall& call) {
    const QString site =
        call.request.query().queryItemValue(QStringLiteral("site"), QUrl::FullyDecoded);
    Json matches = Json::array();
    SqliteStatement st = db_.sql().prepare(
        "SELECT p.endpoint, p.addr, a.display_name FROM care_crews c "
        "JOIN phone_here p ON p.endpoint = c.endpoint JOIN accounts a ON a.id = p.account_id "
        "WHERE c.site_id = ?1 AND p.at > ?2");
    st.bindText(1, site);
    st.bindInt(2, utcNow().toSecsSinceEpoch() - freshSeconds);
    // There is one row at most, since site_id is the conflict target of the crew upsert; if that
    // crew's entry is not fresh, the list stays empty.
    if (st.step())
        matches.push_back(matchOf(st.text(0), st.text(1), st.text(2)));
    Json answer = Json::object();
    answer["matches"] = std::move(matches);
    return jsonReply(answer);
}
