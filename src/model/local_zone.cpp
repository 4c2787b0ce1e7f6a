#include "model/local_zone.h"

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

void nameLocalZoneFile() {
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    // The leading colon is the form both the C library and Qt read as "the
    // system's zone file", so times shown stay in the zone the machine is set to.
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
}
