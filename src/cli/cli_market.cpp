/*
 * Runs the shared market's shop and order commands from a terminal against the install's restored
 * store. Each command checks its words and options before it touches the store. Shop open and shop
 * add change the store, then publish through MarketPublisher when a session token exists, and
 * always save before printing one JSON line per new listing. Shop orders, market browse and order
 * call MarketApi directly and page through results until the service reports no more. Exit codes
 * follow one rule: 2 for a usage error, 1 for a refusal or failure, and 0 for success.
 */
#include "cli/cli_command.h"
#include "cli/task_wait.h"

#include "market/market_api.h"
#include "market/market_publisher.h"
#include "market/shop_photo.h"
#include "model/state.h"
#include "pay/ledger.h"
#include "reach/bulk_sheet.h"
#include "reach/trade.h"

#include <QCoroTask>
#include <QFile>
#include <QHash>

// The shared market from a terminal: the install's store (MIVO_HOME) with its
// session, driving the same operations and publisher as the app. Every result
// is one JSON line; a refusal is its code on standard error.
namespace {

// Options of the form --name VALUE after the positional words; none when a
// word is not one of `names` or lacks its value.
std::optional<QHash<QString, QString>> options(const QStringList& args, const QStringList& names,
                                               qsizetype from = 0) {
    // Reads the words from `from` in steps of two, each a name followed by its value. For example,
    // with from=1, ["B1", "--photo", "a.jpg"] gives {--photo: a.jpg}. A repeated name keeps its
    // last value. An empty range gives an empty map, not nullopt, so callers must still check for
    // required names.
    QHash<QString, QString> found;
    for (qsizetype i = from; i < args.size(); i += 2) {
        if (!names.contains(args[i]) || i + 1 >= args.size())
            return std::nullopt;
        found.insert(args[i], args[i + 1]);
    }
    return found;
}

// The install's store, restored and ready, with its session.
void restoreInstall(MivoState& state) {
    // Replaying the vault's snapshot text brings back the businesses, items and session that
    // earlier runs saved.
    state.applySnapshotText(state.vault.read());
    state.ready = true;
    state.supplyPauseMs = 0;
}

QString tokenOf(const MivoState& state) {
    // Gives an empty string when there is no session or the session has no token. Callers treat
    // empty as "not signed in".
    return state.session && state.session->token ? *state.session->token : QString();
}

bool signedIn(const MivoState& state) {
    // Prints the refusal itself, so callers only need to return 1.
    if (!tokenOf(state).isEmpty())
        return true;
    err(QStringLiteral("not signed in: mivo-cli sign-in first"));
    return false;
}

// Puts what is due on the market; false (after saying why) when the service
// could not take all of it.
bool publish(MivoState& state) {
    MarketPublisher publisher(state);
    // Blocks until the publisher's flush finishes. Its result says whether every pending change
    // was accepted.
    const bool settled = waitForTask(publisher.flush());
    // Saves even when not settled. The store then keeps whatever the publisher recorded, and the
    // rest stays due for a later run.
    state.flushSave();
    state.waitForWrites();
    if (!settled)
        err(QStringLiteral("not everything reached the market; it goes up at the next run"));
    return settled;
}

// The common JSON shape for a business or item: local id, the service's id for it, and its
// published value.
Json listingLine(const QString& id, const QString& serviceId, const QString& published) {
    return Json{
        {"id", toStd(id)}, {"serviceId", toStd(serviceId)}, {"published", toStd(published)}};
}

// Every usage string begins with the 16 characters "usage: mivo-cli ". Registration removes them
// with mid(16).
const QString kOpenUsage = QStringLiteral(
    "usage: mivo-cli shop open --name N --seller-name S --seller-phone P --seller-id I "
    "[--kind K] [--note T]");

int shopOpen(const QStringList& args) {
    const auto o = options(args, {QStringLiteral("--name"), QStringLiteral("--kind"),
                                  QStringLiteral("--seller-name"), QStringLiteral("--seller-phone"),
                                  QStringLiteral("--seller-id"), QStringLiteral("--note")});
    // Only --name is required. The seller options and --note may be missing, and value() then
    // gives an empty string.
    if (!o || !o->contains(QStringLiteral("--name"))) {
        err(kOpenUsage);
        return 2;
    }
    MivoState state;
    restoreInstall(state);
    // Blocks on the coroutine. Any failure is reported through state.supplyError rather than an
    // exception.
    QCoro::waitFor(state.openBusiness(
        o->value(QStringLiteral("--kind"), QStringLiteral("shop")),
        o->value(QStringLiteral("--name")), o->value(QStringLiteral("--note")),
        o->value(QStringLiteral("--seller-id")), o->value(QStringLiteral("--seller-name")),
        o->value(QStringLiteral("--seller-phone"))));
    if (state.supplyError) {
        err(*state.supplyError);
        return 1;
    }
    // Without a token the business is kept only locally and counts as settled. Publishing is left
    // for a run that has a session.
    const bool settled = tokenOf(state).isEmpty() || publish(state);
    state.flushSave();
    // Takes the business just opened as the last entry of the list.
    const BusinessListing& b = state.businesses.back();
    out(toQ(dumpJson(listingLine(b.id, b.serviceId, b.published))));
    return settled ? 0 : 1;
}

const QString kAddUsage = QStringLiteral(
    "usage: mivo-cli shop add BUSINESS_ID --photo FILE (--description T --price USD | --many "
    "< LINES)");

int shopAdd(const QStringList& args) {
    // --many is a flag with no value. It is removed so that options() can still read the rest in
    // name/value pairs.
    const bool many = args.contains(QStringLiteral("--many"));
    QStringList rest = args;
    rest.removeAll(QStringLiteral("--many"));
    const auto o = options(
        rest,
        {QStringLiteral("--photo"), QStringLiteral("--description"), QStringLiteral("--price")}, 1);
    // The first word is the business id, so option parsing starts at index 1. An empty list has no
    // id.
    if (rest.isEmpty() || !o || !o->contains(QStringLiteral("--photo"))) {
        err(kAddUsage);
        return 2;
    }
    QFile file(o->value(QStringLiteral("--photo")));
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("cannot read ") + file.fileName());
        return 1;
    }
    // As the picker does: the picture kept as a bounded JPEG, or refused.
    const std::optional<QByteArray> photo = shopPhoto(file.readAll());
    MivoState state;
    restoreInstall(state);
    const QString businessId = rest.front();
    // The id must name a business this install owns. Items cannot be added to someone else's shop.
    if (!state.owns(businessId)) {
        err(QStringLiteral("no business ") + businessId);
        return 1;
    }
    // New items are appended after this index. The loop at the end prints exactly those.
    const std::size_t before = state.items.size();
    std::optional<QString> error;
    if (many) {
        const BulkSheet sheet = readBulk(readStdin());
        // A sheet that failed to parse adds nothing. Its error is reported instead.
        error = sheet.error ? sheet.error
                            : state.addItems(businessId, photo.value_or(QByteArray()), sheet.rows);
        // Names the bad row when the sheet knows it. For example, "bad price" at row 3 becomes
        // "bad price row 3".
        if (sheet.error && sheet.row > 0)
            *error += QStringLiteral(" row ") + QString::number(sheet.row);
    } else {
        bool ok = false;
        // An unparsable or missing --price passes 0, and addItem decides whether to refuse it.
        const double usd = o->value(QStringLiteral("--price")).toDouble(&ok);
        error = state.addItem(businessId, o->value(QStringLiteral("--description")),
                              photo.value_or(QByteArray()), ok ? usd : 0);
    }
    if (error) {
        err(*error);
        return 1;
    }
    const bool settled = tokenOf(state).isEmpty() || publish(state);
    state.flushSave();
    // One JSON line for each item this run added. With --many that can be several lines.
    for (std::size_t i = before; i < state.items.size(); ++i) {
        const ShopItem& item = state.items[i];
        out(toQ(dumpJson(listingLine(item.id, item.serviceId, item.published))));
    }
    return settled ? 0 : 1;
}

int shopList(const QStringList& args) {
    if (!args.isEmpty()) {
        err(QStringLiteral("usage: mivo-cli shop list"));
        return 2;
    }
    MivoState state;
    restoreInstall(state);
    // Reads only the local store, with no session needed. Each business line also carries its name
    // and its item count.
    for (const BusinessListing& b : state.businesses) {
        Json line = listingLine(b.id, b.serviceId, b.published);
        line["name"] = toStd(b.name);
        line["items"] = std::int64_t(state.itemsFor(b.id).size());
        out(toQ(dumpJson(line)));
    }
    return 0;
}

const QString kOrdersUsage =
    QStringLiteral("usage: mivo-cli shop orders [ORDER_ID accepted|ready|delivered|refused]");

int shopOrders(const QStringList& args) {
    // No arguments lists orders. Two arguments, an order id and a status, change one order.
    if (args.size() != 0 && args.size() != 2) {
        err(kOrdersUsage);
        return 2;
    }
    MivoState state;
    restoreInstall(state);
    if (!signedIn(state))
        return 1;
    const MarketApi api(state.api);
    if (args.size() == 2) {
        try {
            const MarketOrder changed =
                waitForTask(api.setStatus(args[0], args[1], tokenOf(state)));
            out(toQ(dumpJson(changed.toJson())));
            return 0;
        } catch (const AuthApiException& e) {
            err(e.code());
        } catch (const std::exception& e) {
            err(QString::fromUtf8(e.what()));
        }
        return 1;
    }
    // The cursor starts at 0 so the first page starts from the beginning.
    std::int64_t seq = 0;
    // The session exists here because signedIn found its token.
    const QString me = state.session->id;
    try {
        for (bool more = true; more;) {
            const MarketApi::Changes page = waitForTask(api.changes(seq, tokenOf(state)));
            // The changes feed can hold orders of other sellers. Only those whose sellerId matches
            // this session are printed.
            for (const MarketOrder& o : page.orders)
                if (o.sellerId == me)
                    out(toQ(dumpJson(o.toJson())));
            // The loop stops when the service says there is no more, or when the cursor did not
            // move forward. A page that repeats its seq therefore cannot make the loop run
            // forever.
            more = page.more && page.seq > seq;
            seq = page.seq;
        }
    } catch (const AuthApiException& e) {
        err(e.code());
        return 1;
    } catch (const std::exception& e) {
        err(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}

const QString kBrowseUsage = QStringLiteral("usage: mivo-cli market browse --city ID [--q TEXT]");

int marketBrowse(const QStringList& args) {
    const auto o = options(args, {QStringLiteral("--city"), QStringLiteral("--q")});
    const MarketConfig& market = MarketConfig::cambodia();
    // Unknown or missing options, or a city id the market configuration does not know, count as
    // usage errors.
    if (!o || !market.hasCity(o->value(QStringLiteral("--city")))) {
        err(kBrowseUsage);
        return 2;
    }
    MivoState state;
    restoreInstall(state);
    const City& city = market.city(o->value(QStringLiteral("--city")));
    const MarketApi api(state.api);
    // The search text is trimmed and lowercased before it is sent.
    const QString query = o->value(QStringLiteral("--q")).trimmed().toLower();
    QString after;
    try {
        do {
            const MarketApi::ShopPage page =
                waitForTask(api.browse(city.id, query, city.lat, city.lng, after));
            for (const MarketShop& shop : page.shops)
                out(toQ(dumpJson(shop.toJson())));
            after = page.next;
        } while (!after.isEmpty());
    } catch (const AuthApiException& e) {
        err(e.code());
        return 1;
    } catch (const std::exception& e) {
        err(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}

const QString kOrderUsage =
    QStringLiteral("usage: mivo-cli order ITEM_ID --qty N [--rail ID] [--note TEXT]");

int order(const QStringList& args) {
    const auto o = options(
        args, {QStringLiteral("--qty"), QStringLiteral("--rail"), QStringLiteral("--note")}, 1);
    bool qtyOk = false;
    // If option parsing failed, qtyOk stays false and the check below reports usage.
    const qlonglong qty = o ? o->value(QStringLiteral("--qty")).toLongLong(&qtyOk) : 0;
    // With no --rail the rail is "cash". That id must still be a rail of the market configuration.
    const QString rail = o ? o->value(QStringLiteral("--rail"), QStringLiteral("cash")) : QString();
    // The quantity must lie in 1..1,000,000. The first word must be the item id.
    if (args.isEmpty() || !o || !qtyOk || qty < 1 || qty > 1'000'000 ||
        !MarketConfig::cambodia().hasRail(rail)) {
        err(kOrderUsage);
        return 2;
    }
    MivoState state;
    restoreInstall(state);
    if (!signedIn(state))
        return 1;
    const MarketApi api(state.api);
    try {
        // The item is fetched first so that its description, price and shop come from the service
        // and not from the command line.
        const MarketItem item = waitForTask(api.item(args.front()));
        // The booking a buy box makes, and the steps after "I have paid": the
        // order to its seller, then the ledger line.
        Booking booking;
        booking.kind = BookKind::goods;
        // For example, "Rice" with qty 3 gives the title "Rice × 3" and the detail "ITEMID x3".
        // With qty 1 the title is the plain description.
        booking.title = qty == 1 ? item.description
                                 : item.description + QStringLiteral(" × ") + QString::number(qty);
        // The total comes from bulkUsd on the quantity and unit price, not from a multiplication
        // here.
        booking.amountUsd = bulkUsd(qty, item.usd());
        booking.detail = item.id + QStringLiteral(" x") + QString::number(qty);
        booking.listing = ListingRef{QStringLiteral("shop"), item.shopId, item.id, qty};
        state.setBooking(booking);
        state.setRail(rail);
        state.setNote(o->value(QStringLiteral("--note")));
        // One id ties the placed order to its ledger line.
        const QString lineId = MivoState::newOrderId();
        const MarketOrder placed = waitForTask(api.placeOrder(
            listingOrderBody(*state.booking, lineId, state.railId, state.note), tokenOf(state)));
        // The ledger line is posted only after placeOrder returns. If that step throws, the
        // command exits 1 even though the order was already placed.
        waitForTask(postLedger(ledgerLineFor(state, lineId), tokenOf(state), state.api));
        state.clearCart();
        out(toQ(dumpJson(placed.toJson())));
        return 0;
    } catch (const AuthApiException& e) {
        err(e.code());
    } catch (const std::exception& e) {
        err(QString::fromUtf8(e.what()));
    }
    return 1;
}

// Registration runs during static initialisation. Because of &&, each later command is registered
// only if the ones before it returned true.
const bool registered =
    registerCommand(
        {{QStringLiteral("shop"), QStringLiteral("open")}, kOpenUsage.mid(16), shopOpen}) &&
    registerCommand(
        {{QStringLiteral("shop"), QStringLiteral("add")}, kAddUsage.mid(16), shopAdd}) &&
    registerCommand({{QStringLiteral("shop"), QStringLiteral("list")},
                     QStringLiteral("shop list"),
                     shopList}) &&
    registerCommand(
        {{QStringLiteral("shop"), QStringLiteral("orders")}, kOrdersUsage.mid(16), shopOrders}) &&
    registerCommand({{QStringLiteral("market"), QStringLiteral("browse")},
                     kBrowseUsage.mid(16),
                     marketBrowse}) &&
    registerCommand({{QStringLiteral("order")}, kOrderUsage.mid(16), order});

} // namespace
