/*
 * Implements the link with no transport: start and stop finish at once, and every invite fails by
 * throwing PhoneUnreachable.
 */
#include "phone/absent_phone_link.h"

QCoro::Task<> AbsentPhoneLink::start(AudioHandler, AddressCallback, SignalHandler, QByteArray) {
    co_return;
}

QCoro::Task<> AbsentPhoneLink::invite(QString, QString, QString, QString, QString) {
    throw PhoneUnreachable();
    co_return;
}

QCoro::Task<> AbsentPhoneLink::stop() {
    co_return;
}
