#pragma once

#include "identity/auth_api.h"
#include "market/market_records.h"
#include "model/records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <vector>

// The shared market's calls on the service ("/v1/market/..."). Listing and
// order calls go through the service client and raise as it does (a code
// from the service as AuthApiException, a network fault as NetworkError);
// photos travel as plain bytes. A call reads the client only before its first
// wait, so the MarketApi it was called on may go away while it runs.
class MarketApi {
public:
    explicit MarketApi(AuthApi api = AuthApi());

    // --- a seller's own listings, each under its chosen service id ------------
    QCoro::Task<> publishShop(BusinessListing business, QString token) const;
    // The photo's id on the market (the SHA-256 of its bytes).
    QCoro::Task<QString> uploadPhoto(QByteArray bytes, QString token) const;
    struct ItemToPublish {
        ShopItem item;
        QString photoId;
    };
    QCoro::Task<> publishItems(QString shopId, std::vector<ItemToPublish> items,
                               QString token) const;
    QCoro::Task<> takeDownItem(QString itemId, QString token) const;
    QCoro::Task<> publishVehicle(ListedVehicle vehicle, QString token) const;
    QCoro::Task<> publishSale(VehicleSale sale, QString token) const;
    QCoro::Task<> removeSale(QString saleId, QString token) const;

    // --- what buyers see ----------------------------------------------------------
    struct ShopPage {
        std::vector<MarketShop> shops;
        // The cursor of the next page; empty on the last.
        QString next;
    };
    QCoro::Task<ShopPage> browse(QString cityId, QString query, double lat, double lng,
                                 QString after) const;
    QCoro::Task<MarketShop> shop(QString shopId) const;
    struct ItemPage {
        std::vector<MarketItem> items;
        QString next;
    };
    QCoro::Task<ItemPage> items(QString shopId, QString after) const;
    QCoro::Task<MarketItem> item(QString itemId) const;
    QCoro::Task<std::vector<MarketVehicle>> vehicles(double lat, double lng, double km) const;
    QCoro::Task<std::vector<MarketSale>> sales(double lat, double lng, double km) const;
    // A buyer's complaint about a published shop, for the trust desk; a
    // failure is dropped (the complaint stays recorded on this machine).
    QCoro::Task<> complain(QString shopId, QString note, QString token) const;
    // A photo's small preview; raises NetworkError when there is none.
    QCoro::Task<QByteArray> preview(QString photoId) const;

    // --- orders ---------------------------------------------------------------------
    // The body as the service takes it (see listingOrderBody).
    QCoro::Task<MarketOrder> placeOrder(Json body, QString token) const;
    struct Changes {
        std::vector<MarketOrder> orders;
        std::int64_t seq = 0;
        bool more = false;
    };
    QCoro::Task<Changes> changes(std::int64_t after, QString token) const;
    QCoro::Task<MarketOrder> setStatus(QString orderId, QString status, QString token) const;

    const AuthApi& client() const { return api_; }
    // How long a photo may take to travel (tests shorten it).
    std::chrono::milliseconds photoTimeLimit{60000};

private:
    QCoro::Task<QByteArray> _getBytes(QString path) const;
    QCoro::Task<Json> _postBytes(QString path, QByteArray bytes, QString token) const;

    AuthApi api_;
};

// An order's body for the service from a booking of a published listing: the
// ledger line id, the listing, its lines or a vehicle's terms, the amount the
// buyer was shown in whole cents, the rail and the note.
Json listingOrderBody(const Booking& booking, const QString& lineId, const QString& railId,
                      const QString& note);
