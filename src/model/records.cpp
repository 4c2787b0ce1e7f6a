/*
 * Converts each store record to and from an ordered JSON object. Writers build the object key by
 * key, with str and real so that texts and amounts land as JSON strings and floats. Readers lean
 * on the jread helpers and check that the fields a record cannot do without are there and valid,
 * giving none when they are not. Every other field falls back to a default, a clamp or clipping.
 * Photos go out as Base64 through photoText and come back through photoAt, which uses the table
 * decoder for JSON strings. ChatMessage and ShopItem reading is shared with the document-based
 * path through the record_readers.h templates.
 */
#include "model/records.h"

#include "model/iso_time.h"
#include "model/json_read.h"
#include "model/photo_base64.h"
#include "model/record_fields.h"
#include "model/record_readers.h"

#include <algorithm>

using namespace jread;

namespace {

Json str(const QString& s) {
    return toStd(s);
}

// A real is written with a fraction part (10 dollars as 10.0).
Json real(double v) {
    // Taking a double keeps the value a JSON float even when it is whole, which is why the writer
    // puts out the fraction part.
    return v;
}

// True for any value but null, so false, 0 and an empty string all count as present.
bool presentNotNull(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v && !v->is_null();
}

// A photo in its text form (`absent` when there is no value), decoded
// straight from a JSON string's bytes: Base64 is ASCII, so any other byte fails
// the strict decoding just as the text would fail photoBytes.
std::optional<QByteArray> photoAt(const Json* v, const QString& absent) {
    // A missing value or any non-string goes through textForm, with absent in place of a missing
    // one, and then through photoBytes.
    if (!v || !v->is_string())
        return photoBytes(textForm(v, absent));
    return decodePhotoBase64(v->get_ref<const std::string&>());
}

// Absent and null give none. A value that fails to decode also gives none, so a broken optional
// photo reads as no photo and does not fail its record.
std::optional<QByteArray> photoOrNone(const Json& object, const char* key) {
    const Json* v = member(object, key);
    if (!v || v->is_null())
        return std::nullopt;
    return photoAt(v, QString());
}

// None is written as JSON null, which photoOrNone reads back as none.
Json photoOrNull(const std::optional<QByteArray>& bytes) {
    return bytes ? Json(toStd(photoText(*bytes))) : Json(nullptr);
}

// A listing's place on the shared market, written only once it has one, so a
// listing that never left this machine keeps its old form.
Json& withMarket(Json& j, const QString& serviceId, const QString& published) {
    // published is written even when empty; publishedOf turns any word but live or removed back
    // into empty.
    if (!serviceId.isEmpty()) {
        j["serviceId"] = str(serviceId);
        j["published"] = str(published);
    }
    return j;
}

QString publishedOf(const Json& v) {
    return publishedWord(textOr(v, "published", QString()));
}

} // namespace

// Shares photoAt with the readers in this file, so the ShopItem template reader decodes photos the
// same way.
std::optional<QByteArray> JsonFields::photo(const char* key, const QString& absent) const {
    return photoAt(member(value_, key), absent);
}

// Each enum value has its own lower-case name, and callWayFromName compares against exactly these.
// The return after the switch is reached only by a value outside the three, which is then written
// as outgoing.
QString callWayName(CallWay way) {
    switch (way) {
    case CallWay::incoming:
        return QStringLiteral("incoming");
    case CallWay::outgoing:
        return QStringLiteral("outgoing");
    case CallWay::missed:
        return QStringLiteral("missed");
    }
    return QStringLiteral("outgoing");
}

// Tries each value in turn; a name that matches none, including one in another letter case, gives
// none. A new enum value must be added to this list as well as to the switch.
std::optional<CallWay> callWayFromName(const QString& name) {
    for (CallWay w : {CallWay::incoming, CallWay::outgoing, CallWay::missed})
        if (callWayName(w) == name)
            return w;
    return std::nullopt;
}

// Same scheme as callWayName: a value outside the four is written as ride.
QString bookKindName(BookKind kind) {
    switch (kind) {
    case BookKind::ride:
        return QStringLiteral("ride");
    case BookKind::rent:
        return QStringLiteral("rent");
    case BookKind::send:
        return QStringLiteral("send");
    case BookKind::goods:
        return QStringLiteral("goods");
    }
    return QStringLiteral("ride");
}

// Exact, case-sensitive match against the four names; anything else, an empty name included, gives
// none.
std::optional<BookKind> bookKindFromName(const QString& name) {
    for (BookKind k : {BookKind::ride, BookKind::rent, BookKind::send, BookKind::goods})
        if (bookKindName(k) == name)
            return k;
    return std::nullopt;
}

// Base64 output is plain ASCII, so reading it as Latin-1 keeps every character unchanged.
QString photoText(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QByteArray> photoBytes(const QString& text) {
    // toLatin1 turns a character Latin-1 cannot hold into '?', so the round-trip compare rejects
    // such text rather than decoding a changed copy.
    const QByteArray latin = text.toLatin1();
    if (QString::fromLatin1(latin) != text)
        return std::nullopt;
    // Strict decoding: any character outside the Base64 alphabet makes the status other than Ok
    // and gives none.
    auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return decoded.decoded;
}

// ChatMessage -----------------------------------------------------------------

Json ChatMessage::toJson() const {
    // Every field but pending is always written, in the order listed, since Json keeps insertion
    // order; at goes out as UTC ISO text.
    Json j{{"id", str(id)},
           {"placeId", str(placeId)},
           {"text", str(text)},
           {"asBusiness", asBusiness},
           {"at", str(isoUtc(at))},
           {"kind", str(kind)},
           {"name", str(name)},
           {"who", str(who)},
           {"seq", seq},
           {"prev", str(prev)},
           {"proof", str(proof)},
           {"stamp", str(stamp)}};
    // Written only when true; a missing key reads back as false through exactlyTrue.
    if (pending)
        j["pending"] = true;
    return j;
}

std::optional<ChatMessage> ChatMessage::fromJson(const Json& v) {
    // Goes through readChatMessage, the same reader the document-based restore uses, so both paths
    // accept and reject the same values.
    return readChatMessage(JsonFields(v));
}

// PhoneContact ----------------------------------------------------------------

Json PhoneContact::toJson() const {
    return Json{{"endpoint", str(endpoint)}, {"addr", str(addr)}, {"name", str(name)}};
}

std::optional<PhoneContact> PhoneContact::fromJson(const Json& v) {
    if (!v.is_object())
        return std::nullopt;
    // The endpoint must read and addr must be at most 4000 characters, else the contact is none;
    // the name never rejects it.
    auto e = jread::endpoint(v, "endpoint");
    QString addr = textOr(v, "addr", QString());
    if (!e || addr.size() > 4000)
        return std::nullopt;
    return PhoneContact{*e, addr, clippedName(v, "name")};
}

// CallRecord ------------------------------------------------------------------

Json CallRecord::toJson() const {
    return Json{{"endpoint", str(endpoint)},    {"addr", str(addr)},  {"name", str(name)},
                {"way", str(callWayName(way))}, {"seconds", seconds}, {"at", str(isoUtc(at))}};
}

std::optional<CallRecord> CallRecord::fromJson(const Json& v) {
    if (!v.is_object())
        return std::nullopt;
    auto e = jread::endpoint(v, "endpoint");
    QString addr = textOr(v, "addr", QString());
    auto way = callWayFromName(textOr(v, "way", QString()));
    // seconds must be an integer of zero or more; the time is kept in UTC whatever offset the text
    // carried.
    auto seconds = integer(member(v, "seconds"));
    auto at = parseIso(textOr(v, "at", QString()));
    if (!e || addr.size() > 4000 || !way || !seconds || *seconds < 0 || !at)
        return std::nullopt;
    return CallRecord{*e, addr, clippedName(v, "name"), *way, *seconds, at->toUTC()};
}

// PlatformReport --------------------------------------------------------------

Json PlatformReport::toJson() const {
    return Json{{"id", str(id)},
                {"kind", str(kind)},
                {"category", str(category)},
                {"subjectId", str(subjectId)},
                {"status", str(status)},
                {"note", str(note)},
                {"appeal", str(appeal)}};
}

std::optional<PlatformReport> PlatformReport::fromJson(const Json& v) {
    if (!v.is_object())
        return std::nullopt;
    // Only the object check can reject a report; every field is read whether present or not.
    return PlatformReport{jread::text(v, "id"),          jread::text(v, "kind"),
                          jread::text(v, "category"),    jread::text(v, "subjectId"),
                          jread::text(v, "status"),      textOr(v, "note", QString()),
                          textOr(v, "appeal", QString())};
}

// VehicleSale -----------------------------------------------------------------

Json VehicleSale::toJson() const {
    // Coordinates and usd go through real, so a whole number is still written as a float.
    Json j{{"id", str(id)},
           {"kind", str(kind)},
           {"title", str(title)},
           {"note", str(note)},
           {"usd", real(usd)},
           {"sellerName", str(sellerName)},
           {"sellerPhone", str(sellerPhone)},
           {"sellerId", str(sellerId)},
           {"latitude", real(latitude)},
           {"longitude", real(longitude)}};
    return withMarket(j, serviceId, published);
}

std::optional<VehicleSale> VehicleSale::fromJson(const Json& v) {
    // An id that is absent or null, or a usd that amount does not accept, rejects the sale; the
    // other fields fall back.
    auto usd = amount(v, "usd");
    if (!presentNotNull(v, "id") || !usd)
        return std::nullopt;
    VehicleSale s;
    s.id = jread::text(v, "id");
    s.kind = jread::text(v, "kind");
    s.title = jread::text(v, "title");
    s.note = textOr(v, "note", QString());
    s.usd = *usd;
    s.sellerName = textOr(v, "sellerName", QString());
    s.sellerPhone = textOr(v, "sellerPhone", QString());
    s.sellerId = textOr(v, "sellerId", QString());
    // coordinateOr is given 90 for latitude and 180 for longitude, and the fallbacks equal the
    // struct's default values.
    s.latitude = coordinateOr(v, "latitude", 90, 11.5564);
    s.longitude = coordinateOr(v, "longitude", 180, 104.9282);
    s.serviceId = textOr(v, "serviceId", QString());
    s.published = publishedOf(v);
    return s;
}

// ListedVehicle ---------------------------------------------------------------

Json ListedVehicle::toJson() const {
    // owner, withDriver and autonomous go out as JSON booleans; the reader treats anything but
    // true as false.
    Json j{{"id", str(id)},
           {"kind", str(kind)},
           {"withDriver", withDriver},
           {"autonomous", autonomous},
           {"note", str(note)},
           {"owner", owner},
           {"latitude", real(latitude)},
           {"longitude", real(longitude)}};
    return withMarket(j, serviceId, published);
}

std::optional<ListedVehicle> ListedVehicle::fromJson(const Json& v) {
    if (!presentNotNull(v, "id"))
        return std::nullopt;
    ListedVehicle l;
    l.id = jread::text(v, "id");
    l.kind = jread::text(v, "kind");
    l.withDriver = exactlyTrue(v, "withDriver");
    l.autonomous = exactlyTrue(v, "autonomous");
    l.note = textOr(v, "note", QString());
    l.owner = exactlyTrue(v, "owner");
    l.latitude = coordinateOr(v, "latitude", 90, 11.5564);
    l.longitude = coordinateOr(v, "longitude", 180, 104.9282);
    l.serviceId = textOr(v, "serviceId", QString());
    l.published = publishedOf(v);
    return l;
}

// ShopItem --------------------------------------------------------------------

Json ShopItem::toJson(const QString& samePhotoAs) const {
    // With samePhotoAs set, photo is written as an empty string and photoOf carries samePhotoAs,
    // so a shared photo's Base64 is not written again for this item. photoOfIn reads that key
    // back.
    Json j{{"id", str(id)},
           {"businessId", str(businessId)},
           {"description", str(description)},
           {"usd", real(usd)},
           {"photo", samePhotoAs.isEmpty() ? str(photoText(photo)) : Json("")},
           {"removed", removed}};
    if (!samePhotoAs.isEmpty())
        j["photoOf"] = str(samePhotoAs);
    return withMarket(j, serviceId, published);
}

QString ShopItem::photoOfIn(const Json& value) {
    return textOr(value, "photoOf", QString());
}

std::optional<ShopItem> ShopItem::fromJson(const Json& v) {
    // readShopItem rejects an item whose usd or photo does not read, passing "null" as the text
    // for a missing photo.
    return readShopItem(JsonFields(v));
}

// BusinessListing -------------------------------------------------------------

Json BusinessListing::toJson() const {
    Json j{{"id", str(id)},
           {"kind", str(kind)},
           {"name", str(name)},
           {"cityId", str(cityId)},
           {"note", str(note)},
           {"openHour", openHour},
           {"closeHour", closeHour},
           {"sellerName", str(sellerName)},
           {"sellerPhone", str(sellerPhone)},
           {"sellerId", str(sellerId)},
           {"latitude", real(latitude)},
           {"longitude", real(longitude)}};
    return withMarket(j, serviceId, published);
}

std::optional<BusinessListing> BusinessListing::fromJson(const Json& v) {
    if (!presentNotNull(v, "id"))
        return std::nullopt;
    BusinessListing b;
    b.id = jread::text(v, "id");
    b.kind = jread::text(v, "kind");
    b.name = jread::text(v, "name");
    b.cityId = jread::text(v, "cityId");
    b.note = textOr(v, "note", QString());
    // Hours outside 0 to 24 are clamped, so 30 reads as 24 and -1 as 0; a missing hour falls back
    // to 8 or 21, the struct's defaults.
    b.openHour = std::clamp<std::int64_t>(wholeOr(v, "openHour", 8), 0, 24);
    b.closeHour = std::clamp<std::int64_t>(wholeOr(v, "closeHour", 21), 0, 24);
    b.sellerName = textOr(v, "sellerName", QString());
    b.sellerPhone = textOr(v, "sellerPhone", QString());
    b.sellerId = textOr(v, "sellerId", QString());
    b.latitude = coordinateOr(v, "latitude", 90, 11.5564);
    b.longitude = coordinateOr(v, "longitude", 180, 104.9282);
    b.serviceId = textOr(v, "serviceId", QString());
    b.published = publishedOf(v);
    return b;
}

// FareBid and FareAsk ---------------------------------------------------------

Json FareBid::toJson() const {
    return Json{{"usd", real(usd)}, {"side", str(side)}};
}

// A bid needs a usd that amount accepts; side is read as whatever text is there.
std::optional<FareBid> FareBid::fromJson(const Json& v) {
    auto usd = amount(v, "usd");
    if (!usd)
        return std::nullopt;
    return FareBid{*usd, jread::text(v, "side")};
}

// Works on a copy: the bid joins the history and becomes the pending proposal, ended is cleared,
// and agreedUsd stays as it was.
FareAsk FareAsk::bid(const QString& side, double usd) const {
    FareAsk next = *this;
    next.bids.push_back(FareBid{usd, side});
    next.pending = FareBid{usd, side};
    next.ended = false;
    return next;
}

// Moves the pending amount into agreedUsd: pending 5.5 gives agreedUsd 5.5 and no pending, while
// bids keeps its history.
FareAsk FareAsk::allow() const {
    if (!pending)
        return *this;
    FareAsk next = *this;
    next.agreedUsd = pending->usd;
    next.pending.reset();
    return next;
}

FareAsk FareAsk::end() const {
    FareAsk next = *this;
    next.ended = true;
    next.pending.reset();
    return next;
}

Json FareAsk::toJson() const {
    Json list = Json::array();
    for (const FareBid& b : bids)
        list.push_back(b.toJson());
    // pending and agreedUsd are written as null when empty, and the reader turns that back into
    // none.
    return Json{{"key", str(key)},
                {"appUsd", real(appUsd)},
                {"bids", list},
                {"pending", pending ? pending->toJson() : Json(nullptr)},
                {"agreedUsd", agreedUsd ? Json(*agreedUsd) : Json(nullptr)},
                {"ended", ended}};
}

std::optional<FareAsk> FareAsk::fromJson(const Json& v) {
    auto app = amount(v, "appUsd");
    if (!app)
        return std::nullopt;
    FareAsk a;
    a.key = jread::text(v, "key");
    a.appUsd = *app;
    // A bids entry that does not read is skipped, so one bad bid does not lose the ask; only
    // appUsd is required.
    if (const Json* list = member(v, "bids"); list && list->is_array())
        for (const Json& e : *list)
            if (auto b = FareBid::fromJson(e))
                a.bids.push_back(*b);
    // A pending value that does not read, null included, gives no pending proposal.
    if (const Json* p = member(v, "pending"))
        a.pending = FareBid::fromJson(*p);
    a.agreedUsd = amount(v, "agreedUsd");
    a.ended = exactlyTrue(v, "ended");
    return a;
}

// DriverProfile ---------------------------------------------------------------

Json DriverProfile::toJson() const {
    // selfie and idCard are always written as Base64; the three optional photos go out as null
    // when absent.
    return Json{{"legalName", str(legalName)},
                {"nameOnId", str(nameOnId)},
                {"idNumber", str(idNumber)},
                {"phone", str(phone)},
                {"vehicleKind", str(vehicleKind)},
                {"selfie", str(photoText(selfie))},
                {"idCard", str(photoText(idCard))},
                {"licenceNumber", str(licenceNumber)},
                {"plate", str(plate)},
                {"registration", str(registration)},
                {"inspection", str(inspection)},
                {"domesticCert", str(domesticCert)},
                {"insurance", str(insurance)},
                {"logoOnVehicle", logoOnVehicle},
                {"independentPartner", independentPartner},
                {"trained", trained},
                {"staffId", str(staffId)},
                {"suspended", suspended},
                {"licencePhoto", photoOrNull(licencePhoto)},
                {"registrationPhoto", photoOrNull(registrationPhoto)},
                {"insurancePhoto", photoOrNull(insurancePhoto)},
                {"review", str(review)},
                {"reviewNote", str(reviewNote)}};
}

std::optional<DriverProfile> DriverProfile::fromJson(const Json& v) {
    if (!v.is_object())
        return std::nullopt;
    // selfie and idCard are required: if either fails to decode, the whole profile is none, with
    // "null" as the text of a missing one.
    auto selfie = photoAt(member(v, "selfie"), QStringLiteral("null"));
    auto idCard = photoAt(member(v, "idCard"), QStringLiteral("null"));
    if (!selfie || !idCard)
        return std::nullopt;
    DriverProfile p;
    p.legalName = jread::text(v, "legalName");
    p.nameOnId = jread::text(v, "nameOnId");
    p.idNumber = jread::text(v, "idNumber");
    p.phone = jread::text(v, "phone");
    p.vehicleKind = jread::text(v, "vehicleKind");
    p.selfie = *selfie;
    p.idCard = *idCard;
    p.licenceNumber = textOr(v, "licenceNumber", QString());
    p.plate = textOr(v, "plate", QString());
    p.registration = textOr(v, "registration", QString());
    p.inspection = textOr(v, "inspection", QString());
    p.domesticCert = textOr(v, "domesticCert", QString());
    p.insurance = textOr(v, "insurance", QString());
    p.logoOnVehicle = exactlyTrue(v, "logoOnVehicle");
    p.independentPartner = exactlyTrue(v, "independentPartner");
    p.trained = exactlyTrue(v, "trained");
    p.staffId = textOr(v, "staffId", QString());
    p.suspended = exactlyTrue(v, "suspended");
    // The optional photos never reject the profile; see photoOrNone.
    p.licencePhoto = photoOrNone(v, "licencePhoto");
    p.registrationPhoto = photoOrNone(v, "registrationPhoto");
    p.insurancePhoto = photoOrNone(v, "insurancePhoto");
    // A missing review falls back to local, the struct's default.
    p.review = textOr(v, "review", QStringLiteral("local"));
    p.reviewNote = textOr(v, "reviewNote", QString());
    return p;
}

// Session ---------------------------------------------------------------------

Json Session::toJson() const {
    Json j{{"id", str(id)},
           {"method", str(method)},
           {"displayName", str(displayName)},
           {"handle", str(handle)}};
    if (token)
        j["token"] = str(*token);
    return j;
}

std::optional<Session> Session::fromJson(const Json& v) {
    if (!presentNotNull(v, "id"))
        return std::nullopt;
    Session s;
    s.id = jread::text(v, "id");
    s.method = jread::text(v, "method");
    s.displayName = jread::text(v, "displayName");
    s.handle = jread::text(v, "handle");
    // Absent and null both leave token as none, while an empty string still gives an empty token.
    if (presentNotNull(v, "token"))
        s.token = jread::text(v, "token");
    return s;
}

// Booking ---------------------------------------------------------------------

Json ListingRef::toJson() const {
    return Json{{"kind", str(kind)}, {"id", str(id)}, {"itemId", str(itemId)}, {"qty", qty}};
}

std::optional<ListingRef> ListingRef::fromJson(const Json& v) {
    const QString k = textOr(v, "kind", QString());
    const QString listing = textOr(v, "id", QString());
    // The listing id must be non-empty and kind one of shop, vehicle or sale, compared exactly.
    if (listing.isEmpty() ||
        (k != QLatin1String("shop") && k != QLatin1String("vehicle") && k != QLatin1String("sale")))
        return std::nullopt;
    // qty is clamped to 1..1,000,000 with 1 when missing, so 0 reads as 1 and 5,000,000 as
    // 1,000,000.
    return ListingRef{k, listing, textOr(v, "itemId", QString()),
                      std::clamp<std::int64_t>(wholeOr(v, "qty", 1), 1, 1'000'000)};
}

Json Booking::toJson() const {
    Json j{{"kind", str(bookKindName(kind))},
           {"title", str(title)},
           {"amountUsd", real(amountUsd)},
           {"detail", str(detail)},
           {"vehicleId", str(vehicleId)},
           {"meters", meters},
           {"minutes", minutes},
           {"hours", hours},
           {"proof", str(proof)},
           {"card", str(card)}};
    // listing is written only when set; a missing key reads back as none.
    if (listing)
        j["listing"] = listing->toJson();
    return j;
}

std::optional<Booking> Booking::fromJson(const Json& v) {
    if (!v.is_object())
        return std::nullopt;
    // A booking needs a known kind name and an amountUsd that amount accepts; every other field
    // has a fallback.
    auto kind = bookKindFromName(textOr(v, "kind", QString()));
    auto usd = amount(v, "amountUsd");
    if (!kind || !usd)
        return std::nullopt;
    Booking b;
    b.kind = *kind;
    b.title = jread::text(v, "title");
    b.amountUsd = *usd;
    b.detail = textOr(v, "detail", QString());
    b.vehicleId = textOr(v, "vehicleId", QString());
    // Negative counts read as 0, so meters -5 gives 0.
    b.meters = std::max<std::int64_t>(wholeOr(v, "meters", 0), 0);
    b.minutes = std::max<std::int64_t>(wholeOr(v, "minutes", 0), 0);
    b.hours = std::max<std::int64_t>(wholeOr(v, "hours", 0), 0);
    b.proof = textOr(v, "proof", QString());
    b.card = textOr(v, "card", QStringLiteral("mivo-kh-1"));
    // A listing key that is present but does not read gives no listing and keeps the booking.
    if (const Json* ref = member(v, "listing"))
        b.listing = ListingRef::fromJson(*ref);
    return b;
}
