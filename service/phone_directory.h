#pragma once

#include "service_db.h"
#include "service_router.h"

// The phone directory: who announced which endpoint id at which address. An
// announcement is signed by the endpoint's own device key; the newest proven
// one holds the entry, and an older or repeated one is refused. The
// operator names the endpoint of each care site's ambulance crew; only that
// endpoint's current entry answers for the site.
class PhoneDirectory {
public:
    explicit PhoneDirectory(ServiceDb& db);

    void install(ServiceRouter& router);
    // The crew of a care site; an empty endpoint removes it.
    void setCrew(const QString& siteId, const QString& endpoint);

    static constexpr int kMaxAddr = 4000;
    static constexpr int kMaxMatches = 20;
    // How far an announcement's time may be from the service's clock.
    static constexpr qint64 kSkewSeconds = 10 * 60;
    qint64 freshSeconds = 24 * 60 * 60;

private:
    QHttpServerResponse _here(const ServiceCall& call);
    QHttpServerResponse _find(const ServiceCall& call);
    QHttpServerResponse _crew(const ServiceCall& call);

    ServiceDb& db_;
};
