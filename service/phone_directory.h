#pragma once

#include "service_db.h"
#include "service_router.h"

// The phone directory: who announced which endpoint id at which address.
class PhoneDirectory {
public:
    explicit PhoneDirectory(ServiceDb& db);

    void install(ServiceRouter& router);

    static constexpr int kMaxAddr = 4000;
    static constexpr int kMaxMatches = 20;
    qint64 freshSeconds = 24 * 60 * 60;

private:
    QHttpServerResponse _here(const ServiceCall& call);
    QHttpServerResponse _find(const ServiceCall& call);

    ServiceDb& db_;
};
