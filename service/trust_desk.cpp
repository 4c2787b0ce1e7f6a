/*
 * Serves safety reports and buyer complaints, the operator's list of suspended staff ids, and each
 * partner's own review status, all stored in the service database. install wires three HTTP routes
 * into the router. suspend, unsuspend, suspended and complaints are called directly. The driver
 * status route combines an account's review fields with the suspended table and every report that
 * names its staff id.
 */
#include "trust_desk.h"

#include "model/iso_time.h"
#include "model/json_read.h"
#include "model/records.h"

#include <sodium.h>

namespace {

Json reportAnswer(const QString& id) {
    Json answer = Json::object();
    answer["id"] = toStd(id);
    answer["status"] = "received";
    return answer;
}

Json staffIdsAnswer(const QStringList& ids) {
    Json list = Json::array();
    for (const QString& id : ids)
        list.push_back(toStd(id));
    Json answer = Json::object();
    answer["staffIds"] = std::move(list);
    return answer;
}

} // namespace

// Only these categories count as safety reports. "complaint" is accepted separately and stored
// with kind consumer.
const QStringList TrustDesk::kSafetyCategories = {
    QStringLiteral("intoxication"), QStringLiteral("violence"), QStringLiteral("harassment")};

TrustDesk::TrustDesk(ServiceDb& db, Accounts& accounts)
    : db_(db)
    , accounts_(accounts) {}

void TrustDesk::install(ServiceRouter& router) {
    // Reporting and driver status need a signed caller, while the suspended list is answered to
    // any caller.
    router.postSigned("/v1/report", [this](const ServiceCall& c) { return _report(c); });
    router.get("/v1/suspended", [this](const ServiceCall& c) { return _suspended(c); });
    router.getSigned("/v1/driver/status",
                     [this](const ServiceCall& c) { return _driverStatus(c); });
}

void TrustDesk::suspend(const QString& staffId) {
    // A repeated suspension keeps the row and time stamp of the first one.
    db_.sql()
        .prepare("INSERT INTO suspended (staff_id, at) VALUES (?1, ?2) "
                 "ON CONFLICT(staff_id) DO NOTHING")
        .bindText(1, staffId)
        .bindText(2, isoUtc(utcNow()))
        .run();
}

bool TrustDesk::unsuspend(const QString& staffId) {
    db_.sql().prepare("DELETE FROM suspended WHERE staff_id = ?1").bindText(1, staffId).run();
    // Returns true only when a row was deleted, so unsuspending an id that was not suspended
    // returns false.
    return db_.sql().changes() > 0;
}

QStringList TrustDesk::suspended() {
    QStringList ids;
    SqliteStatement st = db_.sql().prepare("SELECT staff_id FROM suspended ORDER BY staff_id");
    while (st.step())
        ids.append(st.text(0));
    return ids;
}

QHttpServerResponse TrustDesk::_report(const ServiceCall& call) {
    const Json* category = jread::member(call.body, "category");
    const Json* subject = jread::member(call.body, "subjectId");
    // A category or subject that is missing or not text is refused before any other check.
    if (!category || !category->is_string() || !subject || !subject->is_string())
        return errorReply("report_invalid", HttpStatus::BadRequest);
    const QString what = toQ(category->get<std::string>());
    const QString about = toQ(subject->get<std::string>()).trimmed();
    // A buyer's complaint about a business carries the buyer's words.
    const bool complaint = what == QLatin1String("complaint");
    const QString note =
        complaint ? jread::textOr(call.body, "note", QString()).trimmed() : QString();
    // Lengths count UTF-16 units after trimming. Example: category "violence" with subjectId " d42
    // " passes, giving subject "d42", kind safety and an empty note. A subject of 81 units or a
    // note of 1001 is refused.
    if ((!complaint && !kSafetyCategories.contains(what)) || about.isEmpty() ||
        about.size() > kMaxSubject || note.size() > kMaxNote)
        return errorReply("report_invalid", HttpStatus::BadRequest);
    QByteArray raw(8, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    // Eight random bytes in hex give "rs_" followed by 16 hex digits.
    const QString id = QStringLiteral("rs_") + QString::fromLatin1(raw.toHex());
    db_.sql()
        .prepare("INSERT INTO reports (id, reporter, kind, category, subject_id, status, note, "
                 "at) VALUES (?1, ?2, ?3, ?4, ?5, 'received', ?6, ?7)")
        .bindText(1, id)
        .bindText(2, call.accountId)
        .bindText(3, complaint ? QStringLiteral("consumer") : QStringLiteral("safety"))
        .bindText(4, what)
        .bindText(5, about)
        .bindText(6, note)
        .bindText(7, isoUtc(utcNow()))
        .run();
    return jsonReply(reportAnswer(id));
}

std::vector<PlatformReport> TrustDesk::complaints() {
    std::vector<PlatformReport> list;
    SqliteStatement st = db_.sql().prepare(
        "SELECT id, kind, category, subject_id, status, note, appeal FROM reports "
        "WHERE kind = 'consumer' ORDER BY at, id");
    // The PlatformReport fields are filled in the order of the SELECT's columns.
    while (st.step())
        list.push_back(PlatformReport{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4),
                                      st.text(5), st.text(6)});
    return list;
}

QHttpServerResponse TrustDesk::_suspended(const ServiceCall&) {
    return jsonReply(staffIdsAnswer(suspended()));
}

Json TrustDesk::_reportsAbout(const QString& staffId) {
    Json list = Json::array();
    // An account without a staff id can have no reports about it, so no query runs.
    if (staffId.isEmpty())
        return list;
    SqliteStatement st = db_.sql().prepare(
        "SELECT id, kind, category, subject_id, status, note, appeal FROM reports "
        "WHERE subject_id = ?1 ORDER BY at, id");
    st.bindText(1, staffId);
    while (st.step())
        list.push_back(PlatformReport{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4),
                                      st.text(5), st.text(6)}
                           .toJson());
    return list;
}

QHttpServerResponse TrustDesk::_driverStatus(const ServiceCall& call) {
    const auto account = accounts_.byId(call.accountId);
    // A valid token whose account id is not found gets the same 401 as a bad token.
    if (!account)
        return errorReply("unauthorized", HttpStatus::Unauthorized);
    bool isSuspended = false;
    if (!account->staffId.isEmpty()) {
        SqliteStatement st = db_.sql().prepare("SELECT 1 FROM suspended WHERE staff_id = ?1");
        st.bindText(1, account->staffId);
        // One row returned means suspended, and no row leaves the value false.
        isSuspended = st.step();
    }
    Json answer = Json::object();
    answer["review"] = toStd(account->review);
    answer["note"] = toStd(account->reviewNote);
    answer["suspended"] = isSuspended;
    answer["staffId"] = toStd(account->staffId);
    // Includes reports of both kinds that name this staff id, oldest first.
    answer["reports"] = _reportsAbout(account->staffId);
    return jsonReply(answer);
}
