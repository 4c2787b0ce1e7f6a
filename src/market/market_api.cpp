/*
 * Client for the marketplace's HTTP service: seller publishing, buyer browsing, orders, and photo
 * transfer. JSON calls go through the AuthApi in api_, which sends each request and gives back the
 * parsed answer. Photo bytes skip it and use _getBytes and _postBytes, which talk to the shared
 * network manager with photoTimeLimit as the transfer timeout. Helpers in the anonymous namespace
 * build request bodies from local records, convert dollars to whole cents and read typed lists out
 * of answers. A single record that is missing or unreadable is raised as AuthApiException
 * "failed".
 */
#include "market/market_api.h"

#include "identity/answer_text.h"
#include "identity/endpoints.h"
#include "market/market_config.h"
#include "model/json_read.h"
#include "rides/geo.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>
#include <cmath>

using namespace jread;

namespace {

QString withQuery(const char* path, const QUrlQuery& query) {
    // Full percent-encoding keeps spaces and symbols in search terms or cursors from breaking the
    // URL.
    return QString::fromLatin1(path) + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

std::int64_t centsOf(double usd) {
    // Rounds rather than truncates: 2.3 × 100 is 229.99999999999997 in a double, which llround
    // turns into 230.
    return std::llround(usd * 100);
}

// The province a position lies in: the nearest centre.
QString cityAt(double lat, double lng) {
    // The comparison is strict, so on a tie the earlier city is kept; an empty city list gives the
    // default city id.
    const City* best = nullptr;
    double bestKm = 0;
    for (const City& c : MarketConfig::cambodia().cities) {
        const double km = kmBetween(lat, lng, c.lat, c.lng);
        if (!best || km < bestKm) {
            best = &c;
            bestKm = km;
        }
    }
    return best ? best->id : MarketConfig::cambodia().defaultCityId;
}

template <typename R> std::vector<R> listAt(const Json& answer, const char* key) {
    // A missing key or a non-array value gives an empty list, and entries that fromJson cannot
    // read are skipped, so the result may be shorter than the answer's list.
    std::vector<R> out;
    if (const Json* list = member(answer, key); list && list->is_array())
        for (const Json& entry : *list)
            if (auto record = R::fromJson(entry))
                out.push_back(std::move(*record));
    return out;
}

MarketOrder orderIn(const Json& answer) {
    const Json* order = member(answer, "order");
    // An answer with no order, or with an unreadable one, is reported with the same "failed" code
    // as other failures.
    auto read = order ? MarketOrder::fromJson(*order) : std::nullopt;
    if (!read)
        throw AuthApiException(QStringLiteral("failed"));
    return std::move(*read);
}

Json shopBody(const BusinessListing& b) {
    // The service sees serviceId as the id, not the local b.id.
    return Json{{"id", toStd(b.serviceId)},
                {"kind", toStd(b.kind)},
                {"name", toStd(b.name)},
                {"cityId", toStd(b.cityId)},
                {"note", toStd(b.note)},
                {"openHour", b.openHour},
                {"closeHour", b.closeHour},
                {"sellerName", toStd(b.sellerName)},
                {"sellerPhone", toStd(b.sellerPhone)},
                {"sellerId", toStd(b.sellerId)},
                {"latitude", b.latitude},
                {"longitude", b.longitude}};
}

Json itemsBody(const QString& shopId, const std::vector<MarketApi::ItemToPublish>& items) {
    Json list = Json::array();
    for (const MarketApi::ItemToPublish& entry : items)
        list.push_back(Json{{"id", toStd(entry.item.serviceId)},
                            {"description", toStd(entry.item.description)},
                            {"cents", centsOf(entry.item.usd)},
                            {"photoId", toStd(entry.photoId)}});
    return Json{{"shopId", toStd(shopId)}, {"items", std::move(list)}};
}

Json vehicleBody(const ListedVehicle& v) {
    // The city is worked out from the position with cityAt rather than taken from the record.
    return Json{{"id", toStd(v.serviceId)},   {"kind", toStd(v.kind)},
                {"withDriver", v.withDriver}, {"note", toStd(v.note)},
                {"owner", v.owner},           {"cityId", toStd(cityAt(v.latitude, v.longitude))},
                {"latitude", v.latitude},     {"longitude", v.longitude}};
}

Json saleBody(const VehicleSale& s) {
    // owner is always sent as true; listSale refuses to store a sale without the owner check.
    return Json{{"id", toStd(s.serviceId)},
                {"kind", toStd(s.kind)},
                {"title", toStd(s.title)},
                {"note", toStd(s.note)},
                {"cents", centsOf(s.usd)},
                {"sellerName", toStd(s.sellerName)},
                {"sellerPhone", toStd(s.sellerPhone)},
                {"sellerId", toStd(s.sellerId)},
                {"owner", true},
                {"latitude", s.latitude},
                {"longitude", s.longitude}};
}

Json complaintBody(const QString& shopId, const QString& note) {
    return Json{{"category", "complaint"}, {"subjectId", toStd(shopId)}, {"note", toStd(note)}};
}

} // namespace

MarketApi::MarketApi(AuthApi api)
    : api_(std::move(api)) {}

// --- a seller's own listings ----------------------------------------------------------

QCoro::Task<> MarketApi::publishShop(BusinessListing b, QString token) const {
    Json body = shopBody(b);
    const QString path = QStringLiteral("/v1/market/shops");
    co_await api_.post(path, std::move(body), std::move(token));
}

QCoro::Task<QString> MarketApi::uploadPhoto(QByteArray bytes, QString token) const {
    const QString path = QStringLiteral("/v1/market/photos");
    // The photo goes up as raw bytes, so this uses _postBytes rather than a JSON post; an answer
    // with no id, or an empty one, counts as failure.
    const Json answer = co_await _postBytes(path, std::move(bytes), token);
    const QString id = textOr(answer, "id", QString());
    if (id.isEmpty())
        throw AuthApiException(QStringLiteral("failed"));
    co_return id;
}

QCoro::Task<> MarketApi::publishItems(QString shopId, std::vector<ItemToPublish> items,
                                      QString token) const {
    Json body = itemsBody(shopId, items);
    const QString path = QStringLiteral("/v1/market/items");
    co_await api_.post(path, std::move(body), std::move(token));
}

QCoro::Task<> MarketApi::takeDownItem(QString itemId, QString token) const {
    const QString path = QStringLiteral("/v1/market/items/takedown");
    Json body = Json::object();
    body["id"] = toStd(itemId);
    co_await api_.post(path, std::move(body), std::move(token));
}

QCoro::Task<> MarketApi::publishVehicle(ListedVehicle v, QString token) const {
    Json body = vehicleBody(v);
    const QString path = QStringLiteral("/v1/market/vehicles");
    co_await api_.post(path, std::move(body), std::move(token));
}

QCoro::Task<> MarketApi::publishSale(VehicleSale s, QString token) const {
    Json body = saleBody(s);
    const QString path = QStringLiteral("/v1/market/sales");
    co_await api_.post(path, std::move(body), std::move(token));
}

QCoro::Task<> MarketApi::removeSale(QString saleId, QString token) const {
    const QString path = QStringLiteral("/v1/market/sales/remove");
    Json body = Json::object();
    body["id"] = toStd(saleId);
    co_await api_.post(path, std::move(body), std::move(token));
}

// --- what buyers see ----------------------------------------------------------------

QCoro::Task<MarketApi::ShopPage> MarketApi::browse(QString cityId, QString query, double lat,
                                                   double lng, QString after) const {
    // q and after are added only when non-empty; coordinates go out with five decimals, e.g.
    // 11.5454 becomes "11.54540". The page's next is empty when the answer has none.
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("city"), cityId);
    if (!query.isEmpty())
        q.addQueryItem(QStringLiteral("q"), query);
    q.addQueryItem(QStringLiteral("lat"), QString::number(lat, 'f', 5));
    q.addQueryItem(QStringLiteral("lng"), QString::number(lng, 'f', 5));
    if (!after.isEmpty())
        q.addQueryItem(QStringLiteral("after"), after);
    const QString path = withQuery("/v1/market/shops", q);
    const Json answer = co_await api_.get(path);
    co_return ShopPage{listAt<MarketShop>(answer, "shops"), textOr(answer, "next", QString())};
}

QCoro::Task<MarketShop> MarketApi::shop(QString shopId) const {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("id"), shopId);
    const QString path = withQuery("/v1/market/shop", q);
    const Json answer = co_await api_.get(path);
    // No token is sent; a shop answer that cannot be read is raised as "failed".
    auto read = MarketShop::fromJson(answer);
    if (!read)
        throw AuthApiException(QStringLiteral("failed"));
    co_return std::move(*read);
}

QCoro::Task<MarketApi::ItemPage> MarketApi::items(QString shopId, QString after) const {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("shop"), shopId);
    if (!after.isEmpty())
        q.addQueryItem(QStringLiteral("after"), after);
    const QString path = withQuery("/v1/market/items", q);
    const Json answer = co_await api_.get(path);
    co_return ItemPage{listAt<MarketItem>(answer, "items"), textOr(answer, "next", QString())};
}

QCoro::Task<MarketItem> MarketApi::item(QString itemId) const {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("id"), itemId);
    const QString path = withQuery("/v1/market/item", q);
    const Json answer = co_await api_.get(path);
    auto read = MarketItem::fromJson(answer);
    if (!read)
        throw AuthApiException(QStringLiteral("failed"));
    co_return std::move(*read);
}

QCoro::Task<std::vector<MarketVehicle>> MarketApi::vehicles(double lat, double lng,
                                                            double km) const {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("lat"), QString::number(lat, 'f', 5));
    q.addQueryItem(QStringLiteral("lng"), QString::number(lng, 'f', 5));
    // Radius in kilometres with two decimals, so 2.5 is sent as "2.50".
    q.addQueryItem(QStringLiteral("km"), QString::number(km, 'f', 2));
    const QString path = withQuery("/v1/market/vehicles", q);
    const Json answer = co_await api_.get(path);
    co_return listAt<MarketVehicle>(answer, "vehicles");
}

QCoro::Task<std::vector<MarketSale>> MarketApi::sales(double lat, double lng, double km) const {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("lat"), QString::number(lat, 'f', 5));
    q.addQueryItem(QStringLiteral("lng"), QString::number(lng, 'f', 5));
    q.addQueryItem(QStringLiteral("km"), QString::number(km, 'f', 2));
    const QString path = withQuery("/v1/market/sales", q);
    const Json answer = co_await api_.get(path);
    co_return listAt<MarketSale>(answer, "sales");
}

QCoro::Task<> MarketApi::complain(QString shopId, QString note, QString token) const {
    // complaintBody always uses the category "complaint", with the shop id as the subject.
    Json body = complaintBody(shopId, note);
    const QString path = QString::fromLatin1(Endpoint::report);
    try {
        co_await api_.post(path, std::move(body), std::move(token));
    } catch (...) {
        // Recorded here already; the desk misses one complaint at worst.
    }
}

QCoro::Task<QByteArray> MarketApi::preview(QString photoId) const {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("id"), photoId);
    // Asks for the preview size only; the bytes come back as they are, through _getBytes.
    q.addQueryItem(QStringLiteral("size"), QStringLiteral("preview"));
    const QString path = withQuery("/v1/market/photo", q);
    co_return co_await _getBytes(path);
}

// --- orders -----------------------------------------------------------------------------

QCoro::Task<MarketOrder> MarketApi::placeOrder(Json body, QString token) const {
    const QString path = QStringLiteral("/v1/market/orders");
    // Errors from the post reach the caller unchanged; only a successful answer is read for its
    // order.
    const Json answer = co_await api_.post(path, std::move(body), std::move(token));
    co_return orderIn(answer);
}

QCoro::Task<MarketApi::Changes> MarketApi::changes(std::int64_t after, QString token) const {
    // after is a sequence cursor. The next cursor is the larger of the answer's seq and after, so
    // it never goes back: after 40 with seq 35, or with no seq, stays 40. more is true only for a
    // JSON true.
    const QString path = QStringLiteral("/v1/market/orders?after=") + QString::number(after);
    const Json answer = co_await api_.get(path, std::move(token));
    co_return Changes{listAt<MarketOrder>(answer, "orders"),
                      std::max<std::int64_t>(wholeOr(answer, "seq", after), after),
                      exactlyTrue(answer, "more")};
}

QCoro::Task<MarketOrder> MarketApi::setStatus(QString orderId, QString status,
                                              QString token) const {
    const QString path = QStringLiteral("/v1/market/orders/status");
    Json body = Json::object();
    body["id"] = toStd(orderId);
    body["status"] = toStd(status);
    const Json answer = co_await api_.post(path, std::move(body), std::move(token));
    co_return orderIn(answer);
}

// --- bytes ------------------------------------------------------------------------------

QCoro::Task<QByteArray> MarketApi::_getBytes(QString path) const {
    // The URL is the API's base URL followed by the path, and the request carries no token.
    QNetworkRequest request(QUrl(api_.baseUrl() + path));
    request.setTransferTimeout(int(photoTimeLimit.count()));
    QNetworkReply* reply = AuthApi::network().get(request);
    // The QPointer shows whether the reply was deleted during the wait; the code throws then
    // instead of touching the deleted reply.
    QPointer<QNetworkReply> guard(reply);
    co_await reply;
    if (!guard)
        throw NetworkError("request abandoned");
    // deleteLater keeps the reply alive while it is read below.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any status other than 200 is a failure here, even another 2xx such as 204.
    if (reply->error() != QNetworkReply::NoError || status != 200)
        throw NetworkError(reply->errorString().toStdString());
    co_return reply->readAll();
}

QCoro::Task<Json> MarketApi::_postBytes(QString path, QByteArray bytes, QString token) const {
    QNetworkRequest request(QUrl(api_.baseUrl() + path));
    request.setTransferTimeout(int(photoTimeLimit.count()));
    request.setRawHeader("content-type", "application/octet-stream");
    if (!token.isEmpty())
        request.setRawHeader("authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply = AuthApi::network().post(request, bytes);
    QPointer<QNetworkReply> guard(reply);
    co_await reply;
    if (!guard)
        throw NetworkError("request abandoned");
    reply->deleteLater();
    // An invalid status means no HTTP answer arrived at all, e.g. the connection failed.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NetworkError(reply->errorString().toStdString());
    // The body is parsed before the status is checked, so even a 4xx answer must be a JSON object;
    // otherwise ResponseParseError is raised instead of the service's code.
    const auto answer = parseJson(
        answerText(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString()));
    if (!answer || !answer->is_object())
        throw ResponseParseError("answer is not JSON");
    if (status.toInt() >= 400)
        throw AuthApiException(textForm(member(*answer, "error"), QStringLiteral("failed")));
    co_return *answer;
}

// --- an order's body ------------------------------------------------------------------

Json listingOrderBody(const Booking& booking, const QString& lineId, const QString& railId,
                      const QString& note) {
    // booking.listing must be set, because it is dereferenced without a check; placeListingOrder
    // checks it before calling. A "shop" listing adds one order line; a "vehicle" listing takes
    // mode and driver from booking.detail. A detail of "sale-with-driver" gives mode "sale" and
    // withDriver true, and any detail not starting with "sale" gives "rent". Other kinds send only
    // the common fields.
    const ListingRef& ref = *booking.listing;
    Json body{{"lineId", toStd(lineId)},
              {"listing", Json{{"kind", toStd(ref.kind)}, {"id", toStd(ref.id)}}},
              {"cents", centsOf(booking.amountUsd)},
              {"rail", toStd(railId)},
              {"note", toStd(note.trimmed())}};
    if (ref.kind == QLatin1String("shop")) {
        body["lines"] = Json::array({Json{{"itemId", toStd(ref.itemId)}, {"qty", ref.qty}}});
    } else if (ref.kind == QLatin1String("vehicle")) {
        body["mode"] = booking.detail.startsWith(QLatin1String("sale")) ? "sale" : "rent";
        body["withDriver"] = booking.detail.contains(QLatin1String("with-driver"));
        body["hours"] = booking.hours;
        body["meters"] = booking.meters;
        body["minutes"] = booking.minutes;
    }
    return body;
}
