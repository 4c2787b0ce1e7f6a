#include "phone_directory.h"

#include "model/iso_time.h"
#include "model/json_read.h"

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
}

QHttpServerResponse PhoneDirectory::_here(const ServiceCall& call) {
    const Json* endpoint = jread::member(call.body, "endpoint");
    const Json* addr = jread::member(call.body, "addr");
    if (!endpoint || !endpoint->is_string() ||
        !jread::isEndpoint(toQ(endpoint->get<std::string>())))
        return errorReply("endpoint_invalid", HttpStatus::BadRequest);
    if (!addr || !addr->is_string() || toQ(addr->get<std::string>()).size() > kMaxAddr)
        return errorReply("addr_invalid", HttpStatus::BadRequest);
    // The first account to announce an endpoint keeps it.
    db_.sql()
        .prepare("INSERT INTO phone_here (endpoint, account_id, addr, at) VALUES (?1, ?2, ?3, ?4) "
                 "ON CONFLICT(endpoint) DO UPDATE SET addr = excluded.addr, at = excluded.at "
                 "WHERE phone_here.account_id = excluded.account_id")
        .bindText(1, toQ(endpoint->get<std::string>()))
        .bindText(2, call.accountId)
        .bindText(3, toQ(addr->get<std::string>()))
        .bindInt(4, utcNow().toSecsSinceEpoch())
        .run();
    if (db_.sql().changes() == 0)
        return errorReply("endpoint_taken", HttpStatus::Forbidden);
    return jsonReply(okAnswer());
}

QHttpServerResponse PhoneDirectory::_find(const ServiceCall& call) {
    const QString query =
        call.request.query().queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    const QString folded = query.toCaseFolded();
    Json matches = Json::array();
    if (!query.isEmpty()) {
        SqliteStatement st = db_.sql().prepare(
            "SELECT p.endpoint, p.addr, a.display_name, a.handle FROM phone_here p "
            "JOIN accounts a ON a.id = p.account_id WHERE p.at > ?1 ORDER BY p.at DESC, "
            "p.endpoint");
        st.bindInt(1, utcNow().toSecsSinceEpoch() - freshSeconds);
        while (matches.size() < kMaxMatches && st.step()) {
            const QString name = st.text(2);
            if (st.text(0) == query || st.text(3) == query ||
                (query.size() >= 2 && name.toCaseFolded().contains(folded)))
                matches.push_back(matchOf(st.text(0), st.text(1), name));
        }
    }
    Json answer = Json::object();
    answer["matches"] = std::move(matches);
    return jsonReply(answer);
}
