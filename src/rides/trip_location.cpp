#include "rides/trip_location.h"

#include <QCoroTimer>
#include <QGeoPositionInfoSource>
#include <QTimer>
#include <memory>

namespace {

// One timer carries every way the request can end: a fix or an error restart
// it at 0 ms, and without either it runs out at the limit.
void settleOn(QGeoPositionInfoSource* source, QTimer* settled, std::optional<TripFix>* fix) {
    QObject::connect(
        source, &QGeoPositionInfoSource::positionUpdated, settled,
        [settled, fix](const QGeoPositionInfo& info) {
            if (info.isValid())
                *fix = TripFix{info.coordinate().latitude(), info.coordinate().longitude()};
            settled->start(0);
        });
    QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, settled,
                     [settled] { settled->start(0); });
}

} // namespace

QCoro::Task<std::optional<TripFix>> TripLocation::current(int limitMs) {
    std::unique_ptr<QGeoPositionInfoSource> source(
        QGeoPositionInfoSource::createDefaultSource(nullptr));
    if (!source ||
        source->supportedPositioningMethods() == QGeoPositionInfoSource::NoPositioningMethods)
        co_return std::nullopt;
    std::optional<TripFix> fix;
    QTimer settled;
    settled.setSingleShot(true);
    settleOn(source.get(), &settled, &fix);
    settled.start(limitMs);
    source->requestUpdate(limitMs);
    co_await settled;
    co_return fix;
}
