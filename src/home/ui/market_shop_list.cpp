/*
 * Lists market shops a page at a time from the market link's browse call. setQuery finds the link
 * on its first successful call and loads at once. Later query changes restart a single-shot timer
 * that reloads after queryDelayMs. reload bumps a generation and clears the tiles, and _load drops
 * any answer that arrives after a newer reload or after the widget is gone. refresh derives the
 * status text and the "More shops"/"Try again" button from loading_, failed_, shown_ and next_.
 */
#include "home/ui/market_shop_list.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/screen_parts.h"
#include "app/ui/tile_button.h"
#include "home/ui/routes.h"
#include "market/market_link.h"
#include "market/ui/market_scope.h"
#include "market/ui/preview_thumb.h"
#include "model/state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace SP = ScreenParts;

MarketShopList::MarketShopList(MivoState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , cityId_(state.cityId) {
    setObjectName(QStringLiteral("market_shops"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    heading_ = SP::bold(this, QStringLiteral("market_shops_heading"), 1.3);
    status_ = SP::line(this, QStringLiteral("market_shops_status"));
    layout->addWidget(heading_);
    layout->addWidget(status_);
    tiles_ = new QVBoxLayout;
    tiles_->setSpacing(8);
    layout->addLayout(tiles_);
    more_ = SP::button(this, QStringLiteral("more_shops"), "outlined");
    // The same button fetches the next page or, after a failure, repeats the request that failed.
    connect(more_, &QPushButton::clicked, this, [this] { _load(true); });
    layout->addWidget(more_, 0, Qt::AlignLeft);
    typing_.setSingleShot(true);
    connect(&typing_, &QTimer::timeout, this, &MarketShopList::reload);
    // Every state change refreshes the texts for the language; only a change of city discards the
    // list and reloads.
    MivoScope::watch(this, state_, [this] {
        if (state_.cityId != cityId_) {
            cityId_ = state_.cityId;
            reload();
        }
        refresh();
    });
    // Stays hidden until a market link is found; refresh keeps it hidden while market_ is null.
    setVisible(false);
}

void MarketShopList::setQuery(const QString& query) {
    // Before the widget stands in a window, find returns null and the query is not kept; the next
    // call supplies it again.
    if (!market_) {
        // The window's link is there once the desk stands in the window.
        market_ = MarketScope::find(this);
        if (!market_)
            return;
        query_ = query;
        reload();
        return;
    }
    // An unchanged query does not restart the timer.
    if (query == query_)
        return;
    query_ = query;
    // Each change restarts the timer. With the default 300 ms, a burst of keystrokes gives one
    // reload, 300 ms after the last.
    typing_.start(queryDelayMs);
}

void MarketShopList::reload() {
    typing_.stop();
    // Bumping the generation makes a browse still in flight drop its answer in _load.
    ++generation_;
    next_.clear();
    shown_ = 0;
    failed_ = false;
    SP::clear(tiles_);
    _load(false);
}

void MarketShopList::refresh() {
    if (!market_) {
        setVisible(false);
        return;
    }
    setVisible(true);
    heading_->setText(state_.pick(QStringLiteral("ហាងជិតអ្នក"), QStringLiteral("Shops near you")));
    QString status;
    // Status precedence: the loading text only while nothing is shown yet, then the failure text,
    // then the empty-province text. With shops listed and no error the status is empty and hidden.
    if (loading_ && shown_ == 0)
        status = state_.pick(QStringLiteral("កំពុងផ្ទុកហាង…"), QStringLiteral("Loading shops…"));
    else if (failed_)
        status = state_.pick(QStringLiteral("មិនអាចផ្ទុកហាងបានទេ។"),
                             QStringLiteral("Could not load shops."));
    else if (shown_ == 0)
        status = state_.pick(QStringLiteral("មិនទាន់មានហាងក្នុងខេត្តនេះទេ។"),
                             QStringLiteral("No shops in this province yet."));
    status_->setText(status);
    status_->setVisible(!status.isEmpty());
    more_->setText(failed_
                       ? state_.pick(QStringLiteral("ព្យាយាមម្ដងទៀត"), QStringLiteral("Try again"))
                       : state_.pick(QStringLiteral("ហាងបន្ថែម"), QStringLiteral("More shops")));
    // Hidden while a page is loading. Shown when a next cursor exists, or after a failure so the
    // request can be retried.
    more_->setVisible(!loading_ && (!next_.isEmpty() || failed_));
}

QCoro::Task<> MarketShopList::_load(bool more) {
    // A "more" click during a load is ignored. A reload is not blocked; it starts a new request,
    // and the older one is dropped by its generation.
    if (!market_ || (more && loading_))
        co_return;
    const int generation = generation_;
    loading_ = true;
    refresh();
    const QPointer<MarketShopList> self(this);
    const MarketApi api = market_->api();
    const City& city = state_.city();
    // The state's position fix if there is one, else the city's centre.
    const TripFix at = state_.fix.value_or(city.centre());
    // After a failure the same cursor is sent again, so a retry repeats the failed page. Otherwise
    // only "more" sends the cursor, and a reload starts from an empty one.
    const QString after = failed_ ? next_ : (more ? next_ : QString());
    std::optional<MarketApi::ShopPage> page;
    // Any exception leaves `page` empty, which becomes the failed state below.
    try {
        page = co_await api.browse(city.id, query_, at.lat, at.lng, after);
    } catch (...) {
    }
    // `self` is checked before any member is touched, because the widget may have been destroyed
    // during the co_await.
    if (!self || generation != self->generation_)
        co_return;
    loading_ = false;
    // A failure keeps the tiles already shown and the old cursor.
    failed_ = !page;
    if (page) {
        next_ = page->next;
        PreviewCache* previews = MarketScope::previewsFor(this);
        for (const MarketShop& shop : page->shops) {
            auto* tile = new TileButton(QStringLiteral("market_shop_") + shop.id, this);
            tile->setTexts(shop.name,
                           shop.kind + QStringLiteral(" · ") + QString::number(shop.itemCount) +
                               state_.pick(QStringLiteral(" មុខ"), QStringLiteral(" items")),
                           QString());
            if (previews && !shop.photoId.isEmpty()) {
                auto* thumb = new PreviewThumb(*previews, 10, tile);
                thumb->setObjectName(QStringLiteral("shop_photo"));
                thumb->setFixedSize(48, 48);
                thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
                thumb->setPhoto(shop.photoId);
                // Inserted at index 0 so the photo sits before the texts; this treats the tile's
                // layout as a QHBoxLayout.
                static_cast<QHBoxLayout*>(tile->layout())->insertWidget(0, thumb);
            }
            // The id is copied so the click lambda does not refer into the page, which goes away
            // after this loop.
            const QString id = shop.id;
            connect(tile, &QPushButton::clicked, this,
                    [this, id] { Routes::openMarketShop(this, state_, id); });
            tiles_->addWidget(tile);
            ++shown_;
        }
    }
    refresh();
    emit loaded();
}
