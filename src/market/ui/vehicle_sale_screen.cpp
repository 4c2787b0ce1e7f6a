/*
 * Builds the screen that lists vehicles for sale: a radius line, a notice, a button that pushes
 * the sell form, one chip per kind filter, the local sale cards, and a MarketSaleList for the
 * shared market. refresh redraws the texts and chips whenever the watched state changes, the
 * market list loads or a chip is pressed. It rebuilds the cards only when the language, the shown
 * sales or the market list's emptiness changed. A card's Buy stores a goods booking and opens the
 * pay screen. Its Remove drops the sale locally, or asks the market publisher when a MarketLink is
 * in scope.
 */
#include "market/ui/vehicle_sale_screen.h"

#include "app/ui/flow_layout.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "app/ui/screen_bar.h"
#include "app/ui/screen_parts.h"
#include "app/ui/snack.h"
#include "home/desk_text.h"
#include "home/ui/routes.h"
#include "market/listing_words.h"
#include "market/market_link.h"
#include "market/ui/market_sale_list.h"
#include "market/ui/market_scope.h"
#include "market/ui/sell_vehicle_screen.h"
#include "model/state.h"
#include "pay/money.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace SP = ScreenParts;

VehicleSaleScreen::VehicleSaleScreen(MivoState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setObjectName(QStringLiteral("vehicle_sale_screen"));
    bar_ = new ScreenBar(this);
    // Every widget below is parented to the column's host widget, not to the screen itself.
    QVBoxLayout* column = SP::routeColumn(this, bar_, 840);
    QWidget* host = column->parentWidget();

    radius_ = SP::bold(host, QStringLiteral("sale_radius"));
    column->addWidget(radius_);
    notice_ = SP::line(host);
    column->addWidget(notice_);
    sell_ = SP::button(host, QStringLiteral("open_sale_form"), "main");
    connect(sell_, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->push(new SellVehicleScreen(state_));
    });
    column->addWidget(sell_, 0, Qt::AlignLeft);
    auto* chips = new FlowLayout(nullptr, 6);
    // The empty word is the "All" chip: its kind stays empty, so filter_ empty means every kind,
    // and its object name uses "all" in place of an empty suffix.
    for (const char* word : {"", "motorcycle", "car", "tuktuk", "remorque"}) {
        const QString kind = QString::fromLatin1(word);
        QPushButton* chip = SP::chip(host, QStringLiteral("sale_filter_") +
                                               (kind.isEmpty() ? QStringLiteral("all") : kind));
        // Each chip captures its own kind; pressing it sets the filter, and refresh then checks
        // only the chip whose kind matches.
        connect(chip, &QPushButton::clicked, this, [this, kind] {
            filter_ = kind;
            refresh();
        });
        filters_.emplace_back(chip, kind);
        chips->addWidget(chip);
    }
    column->addLayout(chips);
    cards_ = new QVBoxLayout;
    cards_->setSpacing(8);
    column->addLayout(cards_);
    market_ = new MarketSaleList(state_, host);
    // The market list's shown count decides whether the "nothing for sale" line appears, so its
    // loads must redraw the cards too.
    connect(market_, &MarketSaleList::loaded, this, &VehicleSaleScreen::refresh);
    column->addWidget(market_);
    column->addStretch();

    // One refresh up front so the texts, chips and cards exist before any state change arrives.
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void VehicleSaleScreen::refresh() {
    const LocaleCode lang = state_.lang();
    const AppLocalizations& l = AppLocalizations::of(lang);
    bar_->setTitle(state_.pick(QStringLiteral("យានលក់"), QStringLiteral("Vehicles for sale")));
    radius_->setText(_radiusText(lang, state_));
    notice_->setText(state_.pick(
        QStringLiteral("ម៉ូតូ ឡាន ទូកទូក និងរ៉ឺម៉ក ដែលម្ចាស់ដាក់ឯង។ Mivo មិនកាន់កាប់យានទេ។ "
                       "តម្លៃដែលដាក់ គឺតម្លៃដែលត្រូវបង់។"),
        QStringLiteral("Motorcycles, cars, tuk-tuks, and remorques an owner listed. Mivo does not "
                       "own them. The listed price is what gets charged.")));
    sell_->setText(state_.pick(QStringLiteral("លក់យាន"), QStringLiteral("Sell a vehicle")));
    for (const auto& [chip, kind] : filters_) {
        chip->setText(kind.isEmpty() ? state_.pick(QStringLiteral("ទាំងអស់"), QStringLiteral("All"))
                                     : ListingWords::_kindLabel(l, kind));
        chip->setChecked(kind == filter_);
    }
    // The market list takes the same kind filter as the local cards.
    market_->setFilter(filter_);

    std::vector<VehicleSale> shown;
    // Keeps the store's order and takes only sales whose coordinates the state covers and whose
    // kind matches the filter.
    for (const VehicleSale& sale : state_.sales)
        if (state_.covers(sale.latitude, sale.longitude) &&
            (filter_.isEmpty() || sale.kind == filter_))
            shown.push_back(sale);
    // The line saying there is nothing also waits for the market's list.
    const bool marketEmpty = market_->shown() == 0;
    // When the language, the shown sales as JSON and the market's emptiness equal what the cards
    // were last built from, the existing cards stay.
    if (!cardsFrom_.differs({lang, recordsJson(shown), marketEmpty}))
        return;
    QWidget* host = cards_->parentWidget();
    const KeptPlace place(host);
    SP::clear(cards_);
    for (const VehicleSale& sale : shown)
        cards_->addWidget(saleCard(sale, host));
    // The empty line appears only when both lists show nothing; for example, with no local sales
    // but two on the market, it is left out.
    if (shown.empty() && marketEmpty) {
        QLabel* none = SP::line(host, QStringLiteral("no_sales"));
        none->setText(state_.pick(QStringLiteral("មិនមានយានលក់ក្នុងរង្វង់នេះ។"),
                                  QStringLiteral("Nothing for sale in this radius.")));
        cards_->addWidget(none);
    }
}

QWidget* VehicleSaleScreen::saleCard(const VehicleSale& sale, QWidget* host) {
    QFrame* card = SP::card(host, QStringLiteral("sale_") + sale.id);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    QLabel* title = SP::bold(card);
    title->setText(sale.title);
    layout->addWidget(title);
    QLabel* kind = SP::line(card);
    kind->setText(ListingWords::_kindLabel(AppLocalizations::of(state_.lang()), sale.kind));
    layout->addWidget(kind);
    if (!sale.note.isEmpty()) {
        QLabel* note = SP::line(card);
        note->setText(sale.note);
        layout->addWidget(note);
    }
    QLabel* price = SP::bold(card, QStringLiteral("sale_price_") + sale.id);
    // The same dollar amount is shown both in dollars and in riel.
    price->setText(moneyUsd(sale.usd) + QStringLiteral(" · ") + moneyKhr(sale.usd));
    layout->addWidget(price);
    if (!sale.sellerName.isEmpty()) {
        QLabel* seller = SP::line(card);
        seller->setText(sale.sellerName + QStringLiteral(" · ") + sale.sellerPhone);
        layout->addWidget(seller);
    }
    auto* buttons = new QHBoxLayout;
    QPushButton* buyButton = SP::button(card, QStringLiteral("buy_") + sale.id, "main");
    buyButton->setText(state_.pick(QStringLiteral("ទិញ"), QStringLiteral("Buy")));
    QPushButton* remove = SP::button(card, QStringLiteral("remove_") + sale.id, "text");
    remove->setText(state_.pick(QStringLiteral("ដកការលក់"), QStringLiteral("Remove listing")));
    buttons->addWidget(buyButton);
    buttons->addWidget(remove);
    buttons->addStretch();
    layout->addLayout(buttons);
    // The sale is captured by copy, so Buy still has its data after the sale list in state
    // changes.
    connect(buyButton, &QPushButton::clicked, this, [this, sale] { buy(sale); });
    const QString id = sale.id;
    // `this->` is needed because the local button named `remove` hides the member function inside
    // the lambda.
    connect(remove, &QPushButton::clicked, this, [this, id] { this->remove(id); });
    return card;
}

void VehicleSaleScreen::remove(const QString& saleId) {
    MarketLink* market = MarketScope::find(this);
    // With no MarketLink in scope, the sale leaves the local state at once.
    if (!market) {
        state_.removeSale(saleId);
        return;
    }
    // The coroutine lambda captures nothing and is called at once, so its by-value parameters live
    // across the suspension. The QPointer turns null if the screen is destroyed while it waits.
    // The local state is not changed here.
    [](QPointer<VehicleSaleScreen> self, MarketPublisher* publisher, QString id) -> QCoro::Task<> {
        const std::optional<QString> code = co_await publisher->removeSale(id);
        // A returned code means the removal failed; the snack is shown only if the screen still
        // exists.
        if (self && code)
            showSnack(self, self->state_.pick(
                                QStringLiteral("មិនអាចដកការលក់ចេញពីផ្សារបានទេ។ សូមព្យាយាមម្តងទៀត។"),
                                QStringLiteral("The sale could not be taken off the market. "
                                               "Try again.")));
    }(QPointer<VehicleSaleScreen>(this), &market->publisher(), saleId);
}

// The sale's kind fills both the detail and the vehicle id, and the booking is stored before the
// pay screen opens.
void VehicleSaleScreen::buy(const VehicleSale& sale) {
    Booking booking;
    booking.kind = BookKind::goods;
    booking.title = sale.title;
    booking.amountUsd = sale.usd;
    booking.detail = sale.kind;
    booking.vehicleId = sale.kind;
    state_.setBooking(booking);
    Routes::openPay(this, state_);
}
