/*
 * Every call completes at once, and up reports success, so a call can run with no audio device.
 */
#include "phone/silent_gear.h"

QCoro::Task<bool> SilentGear::up() {
    co_return true;
}

QCoro::Task<> SilentGear::down() {
    co_return;
}

QCoro::Task<> SilentGear::ring(QString) {
    co_return;
}
