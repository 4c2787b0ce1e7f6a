/*
 * Carries out MivoState's seller-side operations for vehicles for hire, business listings and
 * vehicle sales. A sale is checked and added at once, and the first failure code comes back to the
 * caller. Vehicle and business listings run as coroutines instead: they mark the store busy, wait
 * supplyPauseMs, then check the input, append the record or put a failure code in supplyError,
 * clear the busy flag and notify listeners. Each new record is placed at the store's current fix,
 * or at kDefaultFix when there is none.
 */
#include "market/vehicle_kind.h"
#include "model/state.h"
#include "rides/cambodia_rules.h"

#include <QCoroTimer>
#include <algorithm>
#include <chrono>

namespace {

// A listing made before any position is known is placed at kDefaultFix.
TripFix listingPlace(const MivoState& state) {
    return state.fix.value_or(kDefaultFix);
}

// Kind is checked before ownership, so a blank kind from a non-owner reports "vehicle_invalid".
void finishVehicle(MivoState& state, const QString& kind, const QString& note, bool owner,
                   bool withDriver) {
    const QString k = kind.trimmed();
    if (k.isEmpty()) {
        state.supplyError = QStringLiteral("vehicle_invalid");
    } else if (!owner) {
        state.supplyError = QStringLiteral("owner_required");
    } else {
        const TripFix at = listingPlace(state);
        ListedVehicle v;
        // The id comes from the count: with three vehicles stored, the new one is "v_4".
        v.id = QStringLiteral("v_%1").arg(state.vehicles.size() + 1);
        v.kind = k;
        v.withDriver = withDriver;
        v.autonomous = false;
        v.note = note.trimmed();
        v.owner = true;
        v.latitude = at.lat;
        v.longitude = at.lng;
        state.vehicles.push_back(v);
    }
    // Both outcomes clear the busy flag and notify, so a waiting form always leaves its waiting
    // state.
    state.supplyBusy = false;
    state.notifyListeners();
}

// A blank kind or name is reported first; only then are the seller details checked.
void finishBusiness(MivoState& state, const QString& kind, const QString& name, const QString& note,
                    const QString& sellerId, const QString& sellerName,
                    const QString& sellerPhone) {
    const QString k = kind.trimmed();
    const QString n = name.trimmed();
    if (k.isEmpty() || n.isEmpty()) {
        state.supplyError = QStringLiteral("business_invalid");
    } else if (const auto kyc = CambodiaRules::checkSeller(sellerId, sellerName, sellerPhone)) {
        state.supplyError = kyc;
    } else {
        const TripFix at = listingPlace(state);
        BusinessListing b;
        b.id = QStringLiteral("b_%1").arg(state.businesses.size() + 1);
        b.kind = k;
        b.name = n;
        b.cityId = state.cityId;
        b.note = note.trimmed();
        b.openHour = 8;
        b.closeHour = 21;
        b.sellerName = sellerName.trimmed();
        b.sellerPhone = sellerPhone.trimmed();
        b.sellerId = sellerId.trimmed();
        b.latitude = at.lat;
        b.longitude = at.lng;
        state.businesses.push_back(b);
    }
    state.supplyBusy = false;
    state.notifyListeners();
}

// The old error is cleared in the same notification that sets busy, so listeners never see a stale
// error during the new wait.
void startSupply(MivoState& state) {
    state.supplyError.reset();
    state.supplyBusy = true;
    state.notifyListeners();
}

} // namespace

// Checks run in a fixed order (kind, title and price, ownership, seller, note text) and the first
// failure is returned without storing anything. A bad kind with a blank title reports "sale_kind",
// for example.
std::optional<QString> MivoState::listSale(const QString& kind, const QString& note, bool owner,
                                           const QString& sellerId, const QString& sellerName,
                                           double usd, const QString& sellerPhone,
                                           const QString& title) {
    const auto saleKind = CambodiaRules::saleKind(kind);
    if (!saleKind)
        return QStringLiteral("sale_kind");
    const auto price = _priced(usd);
    if (title.trimmed().isEmpty() || !price)
        return QStringLiteral("sale_invalid");
    if (!owner)
        return QStringLiteral("owner_required");
    if (const auto kyc = CambodiaRules::checkSeller(sellerId, sellerName, sellerPhone))
        return kyc;
    if (const auto khmer = CambodiaRules::checkItemText(note))
        return khmer;

    // Sale ids come from _freeId over the ids in use, with the "sale_" prefix, rather than from
    // the count as vehicle and business ids do.
    QStringList ids;
    for (const VehicleSale& s : sales)
        ids.append(s.id);
    const TripFix at = listingPlace(*this);
    VehicleSale sale;
    sale.id = _freeId(QStringLiteral("sale_"), ids);
    sale.kind = *saleKind;
    sale.title = title.trimmed();
    sale.note = note.trimmed();
    sale.usd = *price;
    sale.sellerName = sellerName.trimmed();
    sale.sellerPhone = sellerPhone.trimmed();
    sale.sellerId = sellerId.trimmed();
    sale.latitude = at.lat;
    sale.longitude = at.lng;
    sales.push_back(sale);
    notifyListeners();
    return std::nullopt;
}

void MivoState::removeSale(const QString& id) {
    // A copy: the caller may pass the id of the very entry being removed.
    const QString wanted = id;
    const auto before = sales.size();
    std::erase_if(sales, [&](const VehicleSale& s) { return s.id == wanted; });
    // Listeners are told only when something was removed; an unknown id changes nothing.
    if (sales.size() < before)
        notifyListeners();
}

// Arguments are taken by value so they outlive the suspension. Busy is set before the first await;
// afterwards the QPointer shows whether the store still exists, and if it does not, nothing is
// written.
QCoro::Task<> MivoState::listVehicle(QString kind, QString note, bool owner, bool withDriver) {
    startSupply(*this);
    const QPointer<MivoState> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(supplyPauseMs));
    if (self)
        finishVehicle(*self, kind, note, owner, withDriver);
}

QCoro::Task<> MivoState::openBusiness(QString kind, QString name, QString note, QString sellerId,
                                      QString sellerName, QString sellerPhone) {
    startSupply(*this);
    const QPointer<MivoState> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(supplyPauseMs));
    if (self)
        finishBusiness(*self, kind, name, note, sellerId, sellerName, sellerPhone);
}

// The price follows the regular offer of the same kind: its explicit price, else scale × 400 (a
// scale of 1.5 gives 600). A kind with no offer gets 100.
double MivoState::listedPrice(const ListedVehicle& vehicle) {
    if (const VehicleOffer* offer = regularVehicleFor(vehicle.kind))
        return offer->priceUsd.value_or(offer->scale * 400);
    return 100;
}

void MivoState::clearSupplyError() {
    // Nothing to reset, so no notification is sent.
    if (!supplyError && !supplyBusy)
        return;
    supplyError.reset();
    supplyBusy = false;
    notifyListeners();
}
