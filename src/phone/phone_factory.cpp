/*
 * Chooses the real or the in-process phone parts by the MIVO_TEST environment variable and wraps
 * them in a Handset for the app.
 */
#include "phone/phone_factory.h"

#include "phone/handset.h"
#include "phone/handset_gear.h"
#include "phone/memory_phone_link.h"
#include "phone/phone_peer_link.h"
#include "phone/silent_gear.h"

#include <QProcessEnvironment>

namespace {
bool testRun() {
    // Only the exact value "true" selects test parts; the environment is read again on every call.
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("MIVO_TEST")) ==
           QLatin1String("true");
}
} // namespace

std::unique_ptr<PhoneGear> openPhoneGear() {
    if (testRun())
        return std::make_unique<SilentGear>();
    return std::make_unique<HandsetGear>();
}

std::unique_ptr<PhoneLink> openPhoneLink() {
    if (testRun())
        return std::make_unique<MemoryPhoneLink>();
    return std::make_unique<PhonePeerLink>();
}

PhoneFactory makeHandsetFactory() {
    return [](PhoneHooks hooks) -> std::unique_ptr<PhonePort> {
        // Each call of the factory builds a new gear and link.
        return std::make_unique<Handset>(openPhoneGear(), openPhoneLink(), std::move(hooks));
    };
}
