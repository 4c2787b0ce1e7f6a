/*
 * Keeps the store's safety state in step with the service and with the user's own reports.
 * refreshTrust reloads the suspended partner ids and then, when a session token exists, the user's
 * driver review and reports; it ends by re-matching the ride and notifying listeners.
 * fileSafetyReport posts a report when signed in, suspends the reported partner locally and
 * matches again. fileConsumerReport only records a complaint on the device, and shareTrip builds
 * the trip text with the current position. After every await, the coroutines check a QPointer and
 * stop once the store is gone.
 */
#include "rides/partner_trust.h"

#include "model/state.h"

#include "identity/endpoints.h"
#include "market/market_config.h"
#include "model/json_read.h"
#include "rides/cambodia_rules.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

using namespace jread;

namespace {

// fileSafetyReport accepts only these three categories.
const QStringList kSafetyCategories = {QStringLiteral("intoxication"), QStringLiteral("violence"),
                                       QStringLiteral("harassment")};

QString tokenOf(const MivoState& store) {
    // An empty string stands for signed out; callers test isEmpty before sending a request.
    return store.session && store.session->token ? *store.session->token : QString();
}

QStringList reportIds(const std::vector<PlatformReport>& reports) {
    // These ids go to _freeId, so a new local report id does not clash with one already held.
    QStringList ids;
    for (const PlatformReport& r : reports)
        ids.append(r.id);
    return ids;
}

} // namespace

DriverProfile copyWith(const DriverProfile& profile, bool suspended,
                       const std::optional<QString>& review,
                       const std::optional<QString>& reviewNote) {
    // The review and its note are overwritten only when given; the defaults keep the profile's own
    // values.
    DriverProfile copy = profile;
    copy.suspended = suspended;
    if (review)
        copy.review = *review;
    if (reviewNote)
        copy.reviewNote = *reviewNote;
    return copy;
}

namespace PartnerTrust {

QCoro::Task<> refreshTrust(MivoState& store) {
    // The store can be destroyed while a request is suspended, so it is checked after each await;
    // the client is copied so the request does not depend on the store.
    QPointer<MivoState> self(&store);
    const AuthApi client = store.api;
    try {
        const Json answer = co_await client.get(QString::fromLatin1(Endpoint::suspended));
        if (!self)
            co_return;
        // The set is cleared only when the reply holds an array, so a malformed reply keeps the
        // old ids.
        if (const Json* ids = member(answer, "staffIds"); ids && ids->is_array()) {
            store.suspendedPartnerIds.clear();
            for (const Json& id : *ids)
                store.suspendedPartnerIds.set(textForm(&id), true);
        }
    } catch (...) {
        // The set stays as it was.
    }
    if (!self)
        co_return;

    const QString token = tokenOf(store);
    if (!token.isEmpty()) {
        try {
            const Json status =
                co_await client.get(QString::fromLatin1(Endpoint::driverStatus), token);
            if (!self)
                co_return;
            const QString review = textForm(member(status, "review"));
            // An empty review or "none" leaves the driver profile untouched; a suspension also
            // switches driving off.
            if (store.driver && !review.isEmpty() && review != QLatin1String("none")) {
                store.driver = copyWith(*store.driver, exactlyTrue(status, "suspended"), review,
                                        textForm(member(status, "note")));
                if (store.driver->suspended)
                    store.driving = false;
            }
            // Reports are merged by id: a known id is replaced, a new one is appended, and entries
            // that fail to parse are skipped.
            if (const Json* list = member(status, "reports"); list && list->is_array())
                for (const Json& item : *list) {
                    auto report = PlatformReport::fromJson(item);
                    if (!report)
                        continue;
                    auto same = std::find_if(store.reports.begin(), store.reports.end(),
                                             [&](const auto& r) { return r.id == report->id; });
                    if (same != store.reports.end())
                        *same = std::move(*report);
                    else
                        store.reports.push_back(std::move(*report));
                }
        } catch (...) {
            // What was applied before the failure stays.
        }
        if (!self)
            co_return;
    }
    // Re-matching and notifying happen even when both requests failed.
    store.syncRideMatch();
    store.notifyListeners();
}

QCoro::Task<bool> fileSafetyReport(MivoState& store, QString category) {
    if (!kSafetyCategories.contains(category) || !store.partner)
        co_return false;
    // The partner is copied before any await, because store.partner can change while the request
    // runs.
    const RidePartner reported = *store.partner;
    // When signed out, the local id and the "suspended" status are used; the service's answer can
    // replace both.
    QString id = MivoState::_freeId(QStringLiteral("r_"), reportIds(store.reports));
    QString status = QStringLiteral("suspended");
    const QString token = tokenOf(store);
    if (!token.isEmpty()) {
        QPointer<MivoState> self(&store);
        const AuthApi client = store.api;
        Json body = Json::object();
        body["category"] = toStd(category);
        body["subjectId"] = toStd(reported.subjectId);
        try {
            const Json answer =
                co_await client.post(QString::fromLatin1(Endpoint::report), body, token);
            if (!self)
                co_return false;
            if (const Json* given = member(answer, "id"); given && given->is_string())
                id = toQ(given->get<std::string>());
            if (const Json* given = member(answer, "status"); given && given->is_string())
                status = toQ(given->get<std::string>());
        } catch (...) {
            // A signed-in report that fails records nothing and returns false.
            co_return false;
        }
    }

    store.suspendedPartnerIds.set(reported.subjectId, true);
    // Reporting one's own driver profile suspends it and stops driving.
    if (store.driver && store.driver->staffId == reported.subjectId) {
        store.driver = copyWith(*store.driver, true);
        store.driving = false;
    }
    store.reports.push_back(PlatformReport{id, QStringLiteral("safety"), category,
                                           reported.subjectId, status, QString(), QString()});
    // CambodiaRules::match takes a QSet, so the map's keys are copied into one.
    QSet<QString> suspended;
    for (const auto& entry : store.suspendedPartnerIds)
        suspended.insert(entry.first);
    store.partner = CambodiaRules::match(store.driver, suspended, reported.vehicleKind);
    store.notifyListeners();
    co_return true;
}

void fileConsumerReport(MivoState& store, const QString& subjectId, const QString& note) {
    // A blank subject is ignored, and the note is stored trimmed.
    if (subjectId.trimmed().isEmpty())
        return;
    store.reports.push_back(
        PlatformReport{MivoState::_freeId(QStringLiteral("r_"), reportIds(store.reports)),
                       QStringLiteral("consumer"), QStringLiteral("complaint"), subjectId,
                       QStringLiteral("recorded"), note.trimmed(), QString()});
    store.notifyListeners();
}

QCoro::Task<QString> shareTrip(MivoState& store, QString recipient, int locationLimitMs) {
    QPointer<MivoState> self(&store);
    // The position is optional: without one, the text is built with no coordinates. Nothing in the
    // store changes and no one is notified.
    const auto here = co_await TripLocation::current(locationLimitMs);
    if (!self)
        co_return QString();
    const QString text = CambodiaRules::shareText(
        QDateTime::currentDateTimeUtc(), recipient, store.city().nameEn,
        here ? std::optional<double>(here->lat) : std::nullopt,
        here ? std::optional<double>(here->lng) : std::nullopt, store.partner);
    co_return text;
}

} // namespace PartnerTrust
