#pragma once

#include "accounts.h"
#include "model/records.h"
#include "service_db.h"
#include "service_router.h"

// Safety reports, the operator's suspensions and each partner's review status.
class TrustDesk {
public:
    TrustDesk(ServiceDb& db, Accounts& accounts);

    void install(ServiceRouter& router);

    static const QStringList kSafetyCategories;
    static constexpr qsizetype kMaxSubject = 80;
    static constexpr qsizetype kMaxNote = 1000;

    // Operator actions (mivo-service admin ...).
    void suspend(const QString& staffId);
    bool unsuspend(const QString& staffId);
    QStringList suspended();
    // Buyers' complaints about businesses, oldest first.
    std::vector<PlatformReport> complaints();

private:
    QHttpServerResponse _report(const ServiceCall& call);
    QHttpServerResponse _suspended(const ServiceCall& call);
    QHttpServerResponse _driverStatus(const ServiceCall& call);
    Json _reportsAbout(const QString& staffId);

    ServiceDb& db_;
    Accounts& accounts_;
};
