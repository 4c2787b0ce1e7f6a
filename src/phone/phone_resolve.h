#pragma once

#include "model/records.h"
#include "phone/phone_address.h"

#include <QCoroTask>
#include <functional>
#include <vector>

// Asks the directory for a text; completes with what it knows.
using PhoneLookup = std::function<QCoro::Task<std::vector<PhoneAddress>>(QString)>;

// A contact matches its exact endpoint id, its whole name in any case, or, for
// queries of two or more characters, any part of its name.
bool phoneHit(const PhoneContact& contact, const QString& query);

// What the user typed, as addresses to dial: a full card as itself; a bare
// endpoint id or a name from the contacts; else from the directory.
QCoro::Task<std::vector<PhoneAddress>> resolvePhone(std::vector<PhoneContact> contacts,
                                                    PhoneLookup lookup, QString query);
