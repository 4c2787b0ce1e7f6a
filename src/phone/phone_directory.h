#pragma once

#include "identity/auth_api.h"
#include "model/json_text.h"
#include "phone/phone_address.h"

#include <QCoroTask>
#include <vector>

// The directory's "matches": objects with a valid endpoint id and a non-empty
// address of at most 4000 units, names clipped; the directory's order.
std::vector<PhoneAddress> phoneMatches(const Json& value);

// Asks the service's phone directory for a name or number. Empty without a
// token and on any failure: the directory never shows errors.
QCoro::Task<std::vector<PhoneAddress>> lookupPhones(QString query, QString token,
                                                    AuthApi api = AuthApi());

// Asks the directory for the ambulance crew of a care site: its entry when the
// operator named one and it is on the line, else none.
QCoro::Task<std::vector<PhoneAddress>> lookupCareCrew(QString siteId, QString token,
                                                      AuthApi api = AuthApi());
