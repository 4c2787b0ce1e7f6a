#pragma once

#include "model/insertion_map.h"
#include "model/records.h"
#include "rides/rate_card.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// Everything a snapshot saves, copied from the store on the UI thread and then
// only read, on the writer's thread. The copies share their text and photos
// with the store's (Qt's implicit sharing): taking one costs a reference count
// per value, never the bytes.
struct SnapshotView {
    RateCard rateCard;
    QString locale;
    QString cityId;
    QString railId;
    double radiusKm = 0;
    double chatRadiusKm = 0;
    QString chatFace;
    QString guestId;
    QString note;
    double tipUsd = 0;
    std::optional<Booking> booking;
    InsertionMap<int> qty;
    std::optional<Session> session;
    std::optional<QByteArray> keySeed;
    QString keyName;
    std::vector<BusinessListing> businesses;
    std::vector<ShopItem> items;
    std::vector<ChatMessage> messages;
    InsertionMap<std::vector<int>> replySamples;
    std::vector<ListedVehicle> vehicles;
    std::vector<VehicleSale> sales;
    std::optional<DriverProfile> driver;
    InsertionMap<FareAsk> fareAsks;
    InsertionMap<bool> suspendedPartnerIds;
    std::vector<PlatformReport> reports;
    bool driving = false;
    QString driveNote;
    std::vector<PhoneContact> phoneContacts;
    std::vector<CallRecord> phoneLog;
};
