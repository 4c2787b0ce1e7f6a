/*
 * Takes orders on market listings, lists each account's changed orders and lets sellers move an
 * order's status along. Placing runs in a fixed order. The body's fields are checked first, and an
 * order already placed for the same payment line is returned as it is. Otherwise the listing is
 * priced by one of the price helpers, and the order is stored only when that price equals the
 * buyer's expected cents. Each helper hands back either a priced order or the refusal to send.
 */
#include "market_orders.h"

#include "market/market_config.h"
#include "market/market_limits.h"
#include "market/rental_booking.h"
#include "model/json_read.h"
#include "model/state.h"

#include <QUrlQuery>

using namespace jread;

namespace {

// A year of hours, the longest rental the board offers.
constexpr std::int64_t kMostHours = 8760;
// Inclusive upper bounds for a rental's meters and minutes; both may be zero.
constexpr std::int64_t kMostMeters = 5'000'000;
constexpr std::int64_t kMostMinutes = 100'000;

QHttpServerResponse refused(const char* code, HttpStatus status = HttpStatus::BadRequest) {
    return errorReply(code, status);
}

QHttpServerResponse gone(const char* code) {
    return refused(code, HttpStatus::Gone);
}

QString textAt(const Json& body, const char* key) {
    const Json* v = member(body, key);
    // A missing or non-string member reads as empty text, so callers treat it like an empty field.
    return v && v->is_string() ? toQ(v->get_ref<const std::string&>()).trimmed() : QString();
}

// Inclusive at both ends: with lo 1 and hi 8760, both 0 and 8761 give none, as does a missing or
// non-integer member.
std::optional<std::int64_t> wholeIn(const Json& body, const char* key, std::int64_t lo,
                                    std::int64_t hi) {
    const auto n = integer(member(body, key));
    if (!n || *n < lo || *n > hi)
        return std::nullopt;
    return n;
}

QHttpServerResponse orderAnswer(const MarketOrder& order, HttpStatus status) {
    Json answer = Json::object();
    answer["order"] = order.toJson();
    return jsonReply(answer, status);
}

// What an order costs and what it holds, priced from the listing; or the
// refusal to answer.
struct Priced {
    MarketOrder order;
    std::optional<QHttpServerResponse> refusal;
};

// The order is left empty; callers look at refusal first and do not use it.
Priced refusedWith(QHttpServerResponse response) {
    return Priced{MarketOrder{}, std::move(response)};
}

Priced priceShop(MarketStore& store, const QString& shopId, const Json& body) {
    const auto shop = store.shop(shopId);
    if (!shop || shop->takenDown)
        return refusedWith(gone("listing_gone"));
    // The order needs between one and kMostLines lines; an empty or missing array is refused
    // before any item is read.
    const Json* lines = member(body, "lines");
    if (!lines || !lines->is_array() || lines->empty() ||
        lines->size() > std::size_t(MarketOrders::kMostLines))
        return refusedWith(refused("order_invalid"));
    MarketOrder order;
    order.sellerId = shop->shop.ownerId;
    order.title = shop->shop.name;
    // Each line is priced at the item's current cents, so 2 × 1500 plus 1 × 300 gives 3300. The
    // same item named twice stays two lines, and any bad line refuses the whole order.
    for (const Json& line : *lines) {
        const auto qty = wholeIn(line, "qty", 1, kMostOrderQty);
        if (!qty)
            return refusedWith(refused("order_invalid"));
        const auto item = store.item(textAt(line, "itemId"));
        // An item from another shop answers item_gone, like a removed one, rather than
        // order_invalid.
        if (!item || item->removed || item->item.shopId != shopId)
            return refusedWith(gone("item_gone"));
        order.lines.push_back(
            OrderLine{item->item.id, item->item.description, *qty, item->item.cents});
        order.cents += *qty * item->item.cents;
    }
    return Priced{std::move(order), std::nullopt};
}

// A sale is always one line of quantity 1, and the body is not read.
Priced priceSale(MarketStore& store, const QString& saleId) {
    const auto sale = store.sale(saleId);
    if (!sale || sale->removed)
        return refusedWith(gone("listing_gone"));
    MarketOrder order;
    order.sellerId = sale->sale.ownerId;
    order.title = sale->sale.title;
    order.lines.push_back(OrderLine{sale->sale.id, sale->sale.title, 1, sale->sale.cents});
    order.cents = sale->sale.cents;
    return Priced{std::move(order), std::nullopt};
}

// A listed vehicle bought at the price its kind lists at, or rented for the
// hours and trip at the service's card.
Priced priceVehicle(MarketStore& store, const RateCard& card, const QString& vehicleId,
                    const Json& body) {
    const auto vehicle = store.vehicle(vehicleId);
    if (!vehicle)
        return refusedWith(gone("listing_gone"));
    // Only the kind is copied into the listed vehicle, so the sale price and the offer id passed
    // to the card both come from the kind alone.
    ListedVehicle listed;
    listed.kind = vehicle->kind;
    MarketOrder order;
    order.sellerId = vehicle->ownerId;
    order.title = vehicle->kind;
    const QString mode = textAt(body, "mode");
    std::int64_t cents = 0;
    if (mode == QLatin1String("sale")) {
        // The listed price is scaled to cents and rounded to the nearest, e.g. 1500.25 gives
        // 150025.
        cents = std::llround(MivoState::listedPrice(listed) * 100);
    } else if (mode == QLatin1String("rent")) {
        const auto hours = wholeIn(body, "hours", 1, kMostHours);
        const auto meters = wholeIn(body, "meters", 0, kMostMeters);
        const auto minutes = wholeIn(body, "minutes", 0, kMostMinutes);
        if (!hours || !meters || !minutes)
            return refusedWith(refused("order_invalid"));
        // Only a JSON true picks the with-driver fare; false, a string or a missing member all
        // give "rent-self".
        const QString kind =
            exactlyTrue(body, "withDriver") ? QStringLiteral("rent") : QStringLiteral("rent-self");
        cents = card.fareCents(*hours, kind, *meters, *minutes, listedOfferId(listed));
    } else {
        return refusedWith(refused("order_invalid"));
    }
    order.lines.push_back(OrderLine{vehicle->id, vehicle->kind, 1, cents});
    order.cents = cents;
    return Priced{std::move(order), std::nullopt};
}

} // namespace

MarketOrders::MarketOrders(MarketStore& store, Accounts& accounts, const RateCard& card)
    : store_(store)
    , accounts_(accounts)
    , card_(card) {}

void MarketOrders::install(ServiceRouter& router) {
    router.postSigned("/v1/market/orders", [this](const ServiceCall& c) { return _place(c); });
    router.getSigned("/v1/market/orders", [this](const ServiceCall& c) { return _changes(c); });
    router.postSigned("/v1/market/orders/status",
                      [this](const ServiceCall& c) { return _status(c); });
}

QHttpServerResponse MarketOrders::_place(const ServiceCall& call) {
    const Json& b = call.body;
    const QString lineId = textAt(b, "lineId");
    const Json* listing = member(b, "listing");
    const QString kind = listing ? textAt(*listing, "kind") : QString();
    const QString listingId = listing ? textAt(*listing, "id") : QString();
    const QString rail = textAt(b, "rail");
    const QString note = textAt(b, "note");
    // The upper bound admits the dearest listing at the largest quantity. The expected price
    // itself is only compared once the listing has been priced.
    const auto expected = wholeIn(b, "cents", 0, kMostListingCents * kMostOrderQty);
    if (lineId.isEmpty() || lineId.size() > 64 || listingId.isEmpty() ||
        !MarketConfig::cambodia().hasRail(rail) || note.size() > kMostNoteUnits || !expected)
        return refused("order_invalid");

    // A payment confirmed again (its ledger post failed the first time) finds
    // the order it already placed, whatever the listing became since.
    if (const auto known = store_.orderOfLine(call.accountId, lineId)) {
        // Reusing a payment line for a different listing is a conflict, not a new order.
        if (known->listingKind != kind || known->listingId != listingId)
            return refused("order_conflict", HttpStatus::Conflict);
        return orderAnswer(*known, HttpStatus::Ok);
    }
    Priced priced;
    // The listing kind chooses the pricer; an unknown kind is refused before the store is asked
    // about any listing.
    if (kind == QLatin1String("shop"))
        priced = priceShop(store_, listingId, b);
    else if (kind == QLatin1String("sale"))
        priced = priceSale(store_, listingId);
    else if (kind == QLatin1String("vehicle"))
        priced = priceVehicle(store_, card_, listingId, b);
    else
        return refused("order_invalid");
    if (priced.refusal)
        return std::move(*priced.refusal);
    MarketOrder& order = priced.order;
    // This check comes after pricing because the seller is only known from the listing.
    if (order.sellerId == call.accountId)
        return refused("own_listing");
    // The price is the seller's as published now, whatever the buyer's app
    // showed; a buyer who saw another is told the price in force.
    if (order.cents != *expected) {
        Json answer = errorBody("price_changed");
        answer["cents"] = order.cents;
        return jsonReply(answer, HttpStatus::Conflict);
    }
    // An account id that byId cannot find is answered as unauthorized.
    const auto buyer = accounts_.byId(call.accountId);
    if (!buyer)
        return refused("unauthorized", HttpStatus::Unauthorized);
    order.lineId = lineId;
    order.buyerId = call.accountId;
    // An empty display name falls back to the handle.
    order.buyerName = buyer->displayName.isEmpty() ? buyer->handle : buyer->displayName;
    order.listingKind = kind;
    order.listingId = listingId;
    order.rail = rail;
    order.note = note;
    const MarketStore::Placed placed = store_.placeOrder(order);
    // placeOrder may itself find the line already placed, and that is answered 200 like the early
    // lookup; a new order gets 201.
    return orderAnswer(placed.order, placed.repeated ? HttpStatus::Ok : HttpStatus::Created);
}

QHttpServerResponse MarketOrders::_changes(const ServiceCall& call) {
    bool ok = false;
    // A missing, non-numeric, zero or negative after starts the listing from 0.
    const qint64 after = call.request.query()
                             .queryItemValue(QStringLiteral("after"), QUrl::FullyDecoded)
                             .toLongLong(&ok);
    const std::int64_t from = ok && after > 0 ? after : 0;
    const std::vector<MarketOrder> changed =
        store_.ordersChanged(call.accountId, from, kMostChanges);
    Json list = Json::array();
    for (const MarketOrder& o : changed)
        list.push_back(o.toJson());
    Json answer = Json::object();
    answer["orders"] = std::move(list);
    // The returned seq is the cursor for the next call: the last order's seq, or the given one
    // echoed back when nothing changed. more is true whenever a page comes back full, so with
    // exactly 200 changes left the next call returns no orders and the same seq.
    answer["seq"] = changed.empty() ? from : changed.back().seq;
    answer["more"] = changed.size() == std::size_t(kMostChanges);
    return jsonReply(answer);
}

QHttpServerResponse MarketOrders::_status(const ServiceCall& call) {
    const auto order = store_.order(textAt(call.body, "id"));
    if (!order)
        return refused("not_found", HttpStatus::NotFound);
    // Only the seller may move an order; the buyer is refused with 403.
    if (order->sellerId != call.accountId)
        return refused("not_owner", HttpStatus::Forbidden);
    const QString status = textAt(call.body, "status");
    // The step is checked against the current status first. setStatus can still refuse, and both
    // refusals answer 409.
    if (!OrderStatus::follows(order->status, status))
        return refused("status_invalid", HttpStatus::Conflict);
    const auto changed = store_.setStatus(*order, status);
    if (!changed)
        return refused("status_invalid", HttpStatus::Conflict);
    return orderAnswer(*changed, HttpStatus::Ok);
}
