/*
 * Keeps saved contacts and the call log newest first, capped at 40 each, and notifies listeners on
 * change; invalid endpoint ids are dropped silently.
 */
#include "model/json_read.h"
#include "model/state.h"

namespace {
constexpr size_t kPhoneListLimit = 40;
}

void MivoState::rememberPhone(const PhoneContact& contact) {
    if (!jread::isEndpoint(contact.endpoint))
        return;
    // Saving a known endpoint again moves it to the front instead of adding a duplicate; the log
    // keeps repeats.
    std::erase_if(phoneContacts,
                  [&](const PhoneContact& c) { return c.endpoint == contact.endpoint; });
    phoneContacts.insert(phoneContacts.begin(), contact);
    if (phoneContacts.size() > kPhoneListLimit)
        phoneContacts.resize(kPhoneListLimit);
    notifyListeners();
}

void MivoState::logPhone(const CallRecord& record) {
    if (!jread::isEndpoint(record.endpoint))
        return;
    phoneLog.insert(phoneLog.begin(), record);
    if (phoneLog.size() > kPhoneListLimit)
        phoneLog.resize(kPhoneListLimit);
    notifyListeners();
}
