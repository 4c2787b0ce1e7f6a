/*
 * Declares the value records the store keeps, each a plain struct with a toJson writer and a
 * static fromJson reader, plus the name mappings for the two enums and the Base64 photo helpers.
 * Records change by copying: FareAsk's bid, allow and end and ShopItem's takeDown each return a
 * new value and leave the original as it was. Several default member values equal the fallbacks
 * the readers use for missing keys, so a record built here and one read without those keys agree.
 */
#pragma once

#include "model/json_text.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The plain value records the store keeps and saves. Each has a writer whose
// keys follow its documented order and a reader that gives none for a value it
// cannot trust; readers never throw.

enum class CallWay { incoming, outgoing, missed };
enum class BookKind { ride, rent, send, goods };

// Lower-case names; the FromName functions are their exact inverse and give none for any other
// text.
QString callWayName(CallWay way);
std::optional<CallWay> callWayFromName(const QString& name);
QString bookKindName(BookKind kind);
std::optional<BookKind> bookKindFromName(const QString& name);

// Photos: standard Base64 with "=" padding; none when the text is not Base64.
QString photoText(const QByteArray& bytes);
std::optional<QByteArray> photoBytes(const QString& text);

struct ChatMessage {
    QString id;
    QString placeId;
    QString text;
    bool asBusiness = false;
    // Written as UTC ISO text and read back converted to local time.
    QDateTime at;
    QString kind = QStringLiteral("text");
    QString name;
    QString who;
    // Read as 0 when missing or not an integer.
    std::int64_t seq = 0;
    QString prev;
    QString proof;
    QString stamp;
    // Written here while the room relay was away and not yet taken into the
    // room's chain; sent again when the relay is back.
    bool pending = false;

    Json toJson() const;
    static std::optional<ChatMessage> fromJson(const Json& value);
    // Compares every field; RecordTexts relies on it to reuse a saved text only when the record is
    // unchanged.
    bool operator==(const ChatMessage&) const = default;
};

struct PhoneContact {
    QString endpoint;
    QString addr;
    QString name;

    Json toJson() const;
    static std::optional<PhoneContact> fromJson(const Json& value);
};

struct CallRecord {
    QString endpoint;
    QString addr;
    QString name;
    CallWay way = CallWay::outgoing;
    // Never negative after fromJson, which rejects a negative count.
    std::int64_t seconds = 0;
    // Kept in UTC by fromJson.
    QDateTime at;

    Json toJson() const;
    static std::optional<CallRecord> fromJson(const Json& value);
};

struct PlatformReport {
    QString id;
    QString kind;
    QString category;
    QString subjectId;
    QString status;
    QString note;
    QString appeal;

    Json toJson() const;
    static std::optional<PlatformReport> fromJson(const Json& value);
};

struct VehicleSale {
    QString id;
    QString kind;
    QString title;
    QString note;
    double usd = 0;
    QString sellerName;
    QString sellerPhone;
    QString sellerId;
    // These defaults equal the coordinateOr fallbacks in the reader.
    double latitude = 11.5564;
    double longitude = 104.9282;

    Json toJson() const;
    static std::optional<VehicleSale> fromJson(const Json& value);
};

struct ListedVehicle {
    QString id;
    QString kind;
    bool withDriver = false;
    bool autonomous = false;
    QString note;
    bool owner = false;
    double latitude = 11.5564;
    double longitude = 104.9282;

    Json toJson() const;
    static std::optional<ListedVehicle> fromJson(const Json& value);
};

struct ShopItem {
    QString id;
    QString businessId;
    QString description;
    double usd = 0;
    // Raw image bytes; Base64 appears only in the JSON form.
    QByteArray photo;
    bool removed = false;

    // The same item, taken down.
    ShopItem takeDown() const {
        ShopItem copy = *this;
        copy.removed = true;
        return copy;
    }

    Json toJson() const;
    static std::optional<ShopItem> fromJson(const Json& value);
    // Compares field by field like ChatMessage's, and RecordTexts uses it the same way.
    bool operator==(const ShopItem&) const = default;
};

struct BusinessListing {
    QString id;
    QString kind;
    QString name;
    QString cityId;
    QString note;
    // Clamped to 0..24 when read.
    std::int64_t openHour = 8;
    std::int64_t closeHour = 21;
    QString sellerName;
    QString sellerPhone;
    QString sellerId;
    double latitude = 11.5564;
    double longitude = 104.9282;

    Json toJson() const;
    static std::optional<BusinessListing> fromJson(const Json& value);
};

struct FareBid {
    double usd = 0;
    QString side;

    Json toJson() const;
    static std::optional<FareBid> fromJson(const Json& value);
    bool operator==(const FareBid&) const = default;
};

struct FareAsk {
    QString key;
    double appUsd = 0;
    // Every proposal in order, including ones later agreed or dropped.
    std::vector<FareBid> bids;
    // At most one open proposal: set by bid, cleared by allow and end.
    std::optional<FareBid> pending;
    // Set only by allow; bid and end leave it as it is.
    std::optional<double> agreedUsd;
    bool ended = false;

    // A new proposal; it reopens an ended bargain and keeps the agreed amount.
    FareAsk bid(const QString& side, double usd) const;
    // Agrees to the pending proposal; unchanged without one.
    FareAsk allow() const;
    // Closes the bargain and drops any pending proposal; agreedUsd stays.
    FareAsk end() const;

    Json toJson() const;
    static std::optional<FareAsk> fromJson(const Json& value);
};

struct DriverProfile {
    QString legalName;
    QString nameOnId;
    QString idNumber;
    QString phone;
    QString vehicleKind;
    // Required when read: a profile whose selfie or idCard fails to decode is none.
    QByteArray selfie;
    QByteArray idCard;
    QString licenceNumber;
    QString plate;
    QString registration;
    QString inspection;
    QString domesticCert;
    QString insurance;
    bool logoOnVehicle = false;
    bool independentPartner = false;
    bool trained = false;
    QString staffId;
    bool suspended = false;
    // None is written as JSON null; a value that fails to decode also reads as none.
    std::optional<QByteArray> licencePhoto;
    std::optional<QByteArray> registrationPhoto;
    std::optional<QByteArray> insurancePhoto;
    QString review = QStringLiteral("local");
    QString reviewNote;

    Json toJson() const;
    static std::optional<DriverProfile> fromJson(const Json& value);
};

struct Session {
    QString id;
    QString method;
    QString displayName;
    QString handle;
    // None leaves the key out; an empty string is kept as an empty token.
    std::optional<QString> token;

    Json toJson() const;
    static std::optional<Session> fromJson(const Json& value);
};

struct Booking {
    BookKind kind = BookKind::ride;
    QString title;
    double amountUsd = 0;
    QString detail;
    QString vehicleId;
    // Never negative after fromJson.
    std::int64_t meters = 0;
    std::int64_t minutes = 0;
    std::int64_t hours = 0;
    QString proof;
    // The reader falls back to this same value when card is missing.
    QString card = QStringLiteral("mivo-kh-1");

    Json toJson() const;
    static std::optional<Booking> fromJson(const Json& value);
};
