/*
 * Lists goods that a buyer can order from another province, each as a ShelfTile priced to the
 * buyer's chosen city. refresh rebuilds the offer list from the shelf goods that match the search,
 * followed by every shop item not removed. It runs on construction, on state notices, on a new
 * city and on each keystroke. Tiles are kept in a map by offer key and reused across refreshes, so
 * a tile keeps its quantity while its offer stays listed.
 */
#include "reach/ui/trade_screen.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/screen_parts.h"
#include "home/ui/hero.h"
#include "market/shelf_good.h"
#include "model/state.h"
#include "reach/ui/shelf_tile.h"
#include "rides/ui/city_menu.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace SP = ScreenParts;

namespace {

constexpr int kCityLabelWidth = 64;

} // namespace

TradeScreen::TradeScreen(MivoState& state, QWidget* parent)
    : Page(QString(), {}, parent)
    , state_(state) {
    setObjectName(QStringLiteral("trade_screen"));
    addElement(new Hero(MivoScene::market, QString(), this));
    notice_ = SP::line(this, QStringLiteral("trade_notice"));
    addElement(notice_);
    // Picking a city reprices every tile through refresh.
    buyerMenu_ = new CityMenu(
        QString(), buyerCityId_, state_.lang(),
        [this](const QString& id) {
            buyerCityId_ = id;
            refresh();
        },
        kCityLabelWidth, this);
    buyerMenu_->combo()->setObjectName(QStringLiteral("trade_city"));
    addElement(buyerMenu_);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("trade_search"));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
    addElement(search_);
    auto* tiles = new QWidget(this);
    tiles->setObjectName(QStringLiteral("trade_tiles"));
    tiles_ = new QVBoxLayout(tiles);
    tiles_->setContentsMargins(0, 0, 0, 0);
    tiles_->setSpacing(8);
    addElement(tiles);

    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void TradeScreen::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // Only the first show takes the store's city; before then the buyer sits in the default city
    // the member starts with.
    if (shownOnce_)
        return;
    // The buyer starts where the store is; later moves of the store do not move them.
    shownOnce_ = true;
    buyerCityId_ = state_.cityId;
    refresh();
}

void TradeScreen::refresh() {
    const LocaleCode lang = state_.lang();
    // Shelf goods take their title and seller through a language code of km or en.
    const QString code = lang == LocaleCode::km ? QStringLiteral("km") : QStringLiteral("en");
    setTitle(state_.pick(QStringLiteral("គ្រប់ទីកន្លែង"), QStringLiteral("Anywhere")));
    notice_->setText(state_.pick(
        QStringLiteral("អ្នកណាក៏បាន គ្រប់ខេត្ត ទិញពីអ្នកណាក៏បាននៅខេត្តផ្សេង។ ចម្ងាយមិនបិទការទិញ។"),
        QStringLiteral("Anyone, in any province, can buy from anyone in any other. Distance does "
                       "not close the sale.")));
    buyerMenu_->refresh(state_.pick(QStringLiteral("ខ្ញុំនៅ"), QStringLiteral("I am in")),
                        buyerCityId_, lang);
    search_->setPlaceholderText(
        state_.pick(QStringLiteral("ស្វែងរកទំនិញ"), QStringLiteral("Search goods")));
    search_->setAccessibleName(search_->placeholderText());

    std::vector<ShelfOffer> offers;
    // Matching is a lowercase substring test over both titles and both sellers, so an empty or
    // blank query keeps every good.
    const QString query = search_->text().trimmed().toLower();
    for (const ShelfGood& g : shelfGoods()) {
        const QString text = (g.titleEn + QLatin1Char(' ') + g.titleKm + QLatin1Char(' ') +
                              g.sellerEn + QLatin1Char(' ') + g.sellerKm)
                                 .toLower();
        if (query.isEmpty() || text.contains(query))
            offers.push_back(ShelfOffer{QStringLiteral("shelf:") + g.id,
                                        g.titleFor(code),
                                        g.sellerFor(code),
                                        g.cityId,
                                        g.usd,
                                        {}});
    }
    // The user's own items show whatever the search says.
    for (const ShopItem& item : state_.items) {
        if (item.removed)
            continue;
        // An item whose business is not found gets an empty shop name and ships from the store's
        // own city.
        const BusinessListing* owner = nullptr;
        for (const BusinessListing& b : state_.businesses)
            if (b.id == item.businessId) {
                owner = &b;
                break;
            }
        offers.push_back(ShelfOffer{QStringLiteral("shop:") + item.id, item.description,
                                    owner ? owner->name : QString(),
                                    owner ? owner->cityId : state_.cityId, item.usd, item.photo});
    }

    std::map<QString, ShelfTile*> kept;
    QWidget* host = tiles_->parentWidget();
    // A tile found under the offer's key is taken out of the old map; an offer without one gets a
    // new tile on the tile host.
    for (const ShelfOffer& offer : offers) {
        ShelfTile* tile = nullptr;
        if (auto it = tileByKey_.find(offer.key); it != tileByKey_.end()) {
            tile = it->second;
            tileByKey_.erase(it);
        } else {
            tile = new ShelfTile(state_, host);
        }
        tile->setOffer(offer, buyerCityId_);
        kept.emplace(offer.key, tile);
    }
    // Whatever is left in the old map has lost its offer, so it is hidden, unparented and deleted
    // later.
    for (auto& [key, tile] : tileByKey_) {
        tile->hide();
        tile->setParent(nullptr);
        tile->deleteLater();
    }
    tileByKey_ = std::move(kept);
    // Lays the tiles out again in offer order.
    while (tiles_->count() > 0)
        delete tiles_->takeAt(0);
    for (const ShelfOffer& offer : offers) {
        // at() cannot miss here, since every offer's key was put into kept above.
        ShelfTile* tile = tileByKey_.at(offer.key);
        tiles_->addWidget(tile);
        tile->setVisible(true);
    }
}
