#pragma once

#include "pay/payment_rail.h"
#include "rides/trip_fix.h"

#include <QString>
#include <optional>
#include <vector>

struct City {
    QString id;
    QString nameKm;
    QString nameEn;
    double lat = 0;
    double lng = 0;

    QString nameFor(const QString& languageCode) const {
        return languageCode == QLatin1String("km") ? nameKm : nameEn;
    }
    TripFix centre() const { return TripFix{lat, lng}; }
};

struct VehicleOffer {
    QString id;
    QString nameKm;
    QString nameEn;
    double scale = 1;
    std::optional<double> priceUsd;
};

// The market the app serves: fixed data compiled into the program.
struct MarketConfig {
    QString country;
    QString locale;
    std::vector<City> cities;
    QString defaultCityId;
    int currencyNumeric = 840;
    double khrPerUsd = 4100;
    QString rielSign;
    QString merchantName;
    QString defaultRailId;
    std::vector<PaymentRail> rails;
    std::vector<VehicleOffer> vehicles;

    static const MarketConfig& cambodia();

    // The first city with that id; callers pass only ids from the table, and an
    // unknown id gives the default city rather than failing.
    const City& city(const QString& id) const;
    bool hasCity(const QString& id) const;
    // The rail with that id, or the first rail ("aba").
    const PaymentRail& railById(const QString& id) const;
    bool hasRail(const QString& id) const;
    std::vector<VehicleOffer> regularVehicles() const { return vehicles; }
};

// The account part of the bank rails' merchant accounts: the setting
// MIVO_MERCHANT, or the shipped value.
QString merchantAccountPart();
